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

// KIVO_SCALE's scale, 0 when it is unset; false when it holds something else.
bool ReadScaleSetting(const char* value, int32_t& scale)
{
    scale = 0;
    if (value == nullptr || value[0] == '\0') {
        return true;
    }
    const char* end = value + std::strlen(value);
    auto [last, error] = std::from_chars(value, end, scale);
    // The `last != end` test turns away a number with something after it, such as "2x", which
    // from_chars reads as 2 without an error.
    if (error != std::errc() || last != end || scale < kSmallestScale || scale > kLargestScale) {
        // An out-of-range number such as 7 has been stored by now, and both callers use `scale`
        // even after a failure.
        scale = 0;
        return false;
    }
    return true;
}

} // namespace

int32_t ScaleSetting()
{
    const char* value = std::getenv("KIVO_SCALE");
    int32_t scale = 0;
    if (!ReadScaleSetting(value, scale)) {
        fprintf(stderr, "kivo: KIVO_SCALE=%s is no scale from 1 to 4; ignored\n", value);
    }
    return scale;
}

int32_t ScaleSettingUnsaid()
{
    int32_t scale = 0;
    ReadScaleSetting(std::getenv("KIVO_SCALE"), scale);
    return scale;
}

ScaleFactor ScaleFor(ScaleFactor displayScale, int32_t setting)
{
    if (setting != 0) {
        return ScaleFactor::Whole(setting);
    }
    // Only the display's scale needs the clamp: a setting was range-checked when it was read.
    return ScaleFactor::In120ths(std::clamp(displayScale.In120ths(), kSmallestScale * ScaleFactor::kOne,
                                            kLargestScale * ScaleFactor::kOne));
}

Rect ToDevice(Rect rect, ScaleFactor scale)
{
    if (scale == ScaleFactor()) {
        return rect;
    }
    // Edges are scaled, not the width, so that neighbours still meet: at 1.25, x 1 with width 2
    // becomes 1 to 4, and x 3 with width 2 becomes 4 to 6.
    int64_t left = scale.ToDevice(rect.x);
    int64_t top = scale.ToDevice(rect.y);
    int32_t x = Saturate(left);
    int32_t y = Saturate(top);
    // The sum is made in 64 bits because x + width can pass the 32-bit range; a negative width
    // counts as 0.
    int64_t right = Saturate(scale.ToDevice(int64_t{rect.x} + std::max(rect.width, 0)));
    int64_t bottom = Saturate(scale.ToDevice(int64_t{rect.y} + std::max(rect.height, 0)));
    return Rect{x, y, Saturate(right - x), Saturate(bottom - y)};
}

Rect ToToolkit(Rect rect, ScaleFactor scale)
{
    if (scale == ScaleFactor() || rect.Empty()) {
        return scale == ScaleFactor() ? rect : Rect{};
    }
    int64_t left = scale.ToolkitPixelOf(rect.x);
    int64_t top = scale.ToolkitPixelOf(rect.y);
    // The last pixel inside is converted, then one added: at scale 2, device pixels 2 and 3 give
    // right edge 2, where converting the edge 4 itself would give 3.
    int64_t right = scale.ToolkitPixelOf(int64_t{rect.x} + rect.width - 1) + 1;
    int64_t bottom = scale.ToolkitPixelOf(int64_t{rect.y} + rect.height - 1) + 1;
    return Rect{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
        static_cast<int32_t>(bottom - top)};
}

int32_t ToToolkit(int32_t value, ScaleFactor scale)
{
    return static_cast<int32_t>(scale.ToolkitPixelOf(value));
}

} // namespace kivo
