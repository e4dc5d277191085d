// The scale an X server's users ask for: Xft.dpi in its resource database, as every Xft program reads it.
#include "hosted/x11/X11Scale.h"

#include <X11/Xresource.h>
#include <algorithm>
#include <cstdlib>

namespace kivo {

namespace {

constexpr double kPlainDpi = 96.0;
// Beyond any screen's density; keeps the rounding within int32_t.
constexpr double kLargestDpi = 96.0 * 64;

// The nearest whole scale, at least 1, of a density that is above 0 and at most kLargestDpi; rounded
// by hand, as lround is libm's, which the module would map for it.
int32_t ScaleOfDpi(double dpi)
{
    return std::max<int32_t>(1, static_cast<int32_t>(dpi / kPlainDpi + 0.5));
}

} // namespace

int32_t ScaleForDpi(const char* dpi)
{
    if (dpi == nullptr) {
        return 1;
    }
    char* end = nullptr;
    double value = std::strtod(dpi, &end);
    if (end == dpi || !(value > 0.0)) {
        return 1;
    }
    return ScaleOfDpi(std::min(value, kLargestDpi));
}

int32_t ResourceScale(::Display* display)
{
    // Xlib read the RESOURCE_MANAGER property while connecting; no round trip is needed here.
    return ScaleFromResources(XResourceManagerString(display));
}

int32_t ScaleForSettingsDpi(int32_t dpi1024)
{
    if (dpi1024 <= 0) {
        return 0;
    }
    return ScaleOfDpi(std::min(dpi1024 / 1024.0, kLargestDpi));
}

int32_t ScaleFromResources(const char* resources)
{
    if (resources == nullptr) {
        return 1;
    }
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (database == nullptr) {
        return 1;
    }
    char* type = nullptr;
    XrmValue value{};
    int32_t scale = 1;
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
        scale = ScaleForDpi(value.addr);
    }
    XrmDestroyDatabase(database);
    return scale;
}

} // namespace kivo
