// The values of the settings and of the display server's resources: each parser gives a value in its
// range whatever the text, and two parsers of one setting agree.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hosted/headless/HeadlessDisplay.h"
#include "hosted/toolkit/DeviceScale.h"
#include "tests/fuzz/FuzzCheck.h"
#ifdef KIVO_FUZZ_X11
#include "hosted/x11/X11Scale.h"
#endif
#ifdef KIVO_FUZZ_WAYLAND
#include "hosted/wayland/WaylandConnection.h"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A setting's value is text up to its NUL.
    std::string value(reinterpret_cast<const char*>(data), size);
    value.resize(std::char_traits<char>::length(value.c_str()));

    // KIVO_SCREEN: the default, or both sides in range, and the size written back reads the same.
    kivo::ScreenSize screen = kivo::ParseScreenSize(value.c_str());
    bool isDefault = screen.width == 1024 && screen.height == 768;
    FUZZ_CHECK(isDefault || (screen.width >= 1 && screen.width <= 16384 && screen.height >= 1 && screen.height <= 16384));
    std::string written = std::to_string(screen.width) + "x" + std::to_string(screen.height);
    kivo::ScreenSize again = kivo::ParseScreenSize(written.c_str());
    FUZZ_CHECK(again.width == screen.width && again.height == screen.height);

    // KIVO_SCALE, as the toolkit reads it (only texts of digits and signs: others are said on standard
    // error at every call, which would drown the run) and as the Wayland display measures with it.
    int32_t toolkitScale = -1;
    if (value.find_first_not_of("0123456789+-") == std::string::npos) {
        setenv("KIVO_SCALE", value.c_str(), 1);
        toolkitScale = kivo::ScaleSetting();
        FUZZ_CHECK(toolkitScale >= 0 && toolkitScale <= kivo::kLargestScale);
    }
#ifdef KIVO_FUZZ_WAYLAND
    int32_t waylandScale = kivo::ParseScale(value.c_str());
    FUZZ_CHECK(waylandScale >= 0 && waylandScale <= kivo::kLargestScale);
    FUZZ_CHECK(toolkitScale < 0 || toolkitScale == waylandScale);
#endif
#ifdef KIVO_FUZZ_X11
    // Xft.dpi from the X server's resources.
    int32_t dpiScale = kivo::ScaleForDpi(value.c_str());
    FUZZ_CHECK(dpiScale >= 1 && dpiScale <= 64);
#endif
    (void)toolkitScale;
    return 0;
}
