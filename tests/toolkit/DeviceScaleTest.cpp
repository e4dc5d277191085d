// Toolkit pixels to device pixels and back, also left of and above a window's origin.
#include <gtest/gtest.h>

#include <limits>

#include "hosted/toolkit/DeviceScale.h"

namespace kivo::test {
namespace {

bool Same(Rect a, Rect b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(DeviceScaleTest, DeviceAreasCoverEveryToolkitPixelTheyTouch)
{
    struct Case {
        Rect device;
        int32_t scale;
        Rect toolkit;
    };
    const Case cases[] = {
        {{4, 6, 8, 2}, 2, {2, 3, 4, 1}},
        // Half pixels at either edge count whole.
        {{3, 5, 2, 2}, 2, {1, 2, 2, 2}},
        {{-3, -1, 2, 1}, 2, {-2, -1, 2, 1}},
        {{0, 0, 1, 1}, 4, {0, 0, 1, 1}},
        {{7, 7, 0, 5}, 2, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Rect got = ToToolkit(c.device, c.scale);
        EXPECT_TRUE(Same(got, c.toolkit)) << got.x << " " << got.y << " " << got.width << " " << got.height;
    }
    // A pointer left of the window is left of it in toolkit pixels too, not on its first column.
    EXPECT_EQ(ToToolkit(-1, 2), -1);
    EXPECT_EQ(ToToolkit(3, 2), 1);
}

TEST(DeviceScaleTest, ToolkitAreasGrowByTheScaleWithinTheRange)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    EXPECT_TRUE(Same(ToDevice(Rect{-3, 5, 10, 2}, 3), Rect{-9, 15, 30, 6}));
    // A form far out keeps its edges in range instead of wrapping round.
    Rect far = ToDevice(Rect{kMax - 10, 0, 100, 1}, 2);
    EXPECT_EQ(far.x, kMax);
    EXPECT_EQ(far.width, 0);
}

} // namespace
} // namespace kivo::test
