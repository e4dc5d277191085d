// Toolkit pixels and device pixels: KIVO_SCALE, and the conversions between the two.
#include "hosted/toolkit/DeviceScale.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hosted/toolkit/FrameMetrics.h"

namespace kivo {

namespace {

// Division that rounds towards negative infinity, so that device pixels left of the window's origin
// belong to toolkit pixels left of it too.
int64_t FloorDivide(int64_t value, int64_t by)
{
    int64_t quotient = value / by;
    return (value % by != 0 && value < 0) ? quotient - 1 : quotient;
}

int64_t CeilDivide(int64_t value, int64_t by)
{
    return -FloorDivide(-value, by);
}

} // namespace

int32_t ScaleSetting()
{
    const char* value = std::getenv("KIVO_SCALE");
    if (value == nullptr || value[0] == '\0') {
        return 0;
    }
    int32_t scale = 0;
    const char* end = value + std::strlen(value);
    auto [last, error] = std::from_chars(value, end, scale);
    if (error != std::errc() || last != end || scale < kSmallestScale || scale > kLargestScale) {
        fprintf(stderr, "kivo: KIVO_SCALE=%s is no scale from 1 to 4; ignored\n", value);
        return 0;
    }
    return scale;
}

int32_t ScaleFor(int32_t displayScale, int32_t setting)
{
    return setting != 0 ? setting : std::clamp(displayScale, kSmallestScale, kLargestScale);
}

Rect ToDevice(Rect rect, int32_t scale)
{
    if (scale == 1) {
        return rect;
    }
    int64_t left = int64_t{rect.x} * scale;
    int64_t top = int64_t{rect.y} * scale;
    int32_t x = Saturate(left);
    int32_t y = Saturate(top);
    int64_t right = Saturate(left + int64_t{std::max(rect.width, 0)} * scale);
    int64_t bottom = Saturate(top + int64_t{std::max(rect.height, 0)} * scale);
    return Rect{x, y, Saturate(right - x), Saturate(bottom - y)};
}

Rect ToToolkit(Rect rect, int32_t scale)
{
    if (scale == 1 || rect.Empty()) {
        return scale == 1 ? rect : Rect{};
    }
    int64_t left = FloorDivide(rect.x, scale);
    int64_t top = FloorDivide(rect.y, scale);
    int64_t right = CeilDivide(int64_t{rect.x} + rect.width, scale);
    int64_t bottom = CeilDivide(int64_t{rect.y} + rect.height, scale);
    return Rect{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
        static_cast<int32_t>(bottom - top)};
}

int32_t ToToolkit(int32_t value, int32_t scale)
{
    return static_cast<int32_t>(FloorDivide(value, scale));
}

} // namespace kivo
