// Toolkit pixels to device pixels and back, at whole and fractional scales, also left of and above a
// window's origin.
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
        ScaleFactor scale;
        Rect toolkit;
    };
    const ScaleFactor two = ScaleFactor::Whole(2);
    const ScaleFactor oneAndAHalf = ScaleFactor::In120ths(180);
    const Case cases[] = {
        {{4, 6, 8, 2}, two, {2, 3, 4, 1}},
        // Half pixels at either edge count whole.
        {{3, 5, 2, 2}, two, {1, 2, 2, 2}},
        {{-3, -1, 2, 1}, two, {-2, -1, 2, 1}},
        {{0, 0, 1, 1}, ScaleFactor::Whole(4), {0, 0, 1, 1}},
        {{7, 7, 0, 5}, two, {0, 0, 0, 0}},
        // At 1.5 toolkit pixel 0 has device pixels 0 and 1, pixel 1 has 2, pixel 2 has 3 and 4.
        {{1, 2, 1, 1}, oneAndAHalf, {0, 1, 1, 1}},
        {{1, 0, 2, 3}, oneAndAHalf, {0, 0, 2, 2}},
        // Left of the origin toolkit pixel -1 has device pixel -1 alone, -2 has -3 and -2.
        {{-2, -1, 1, 1}, oneAndAHalf, {-2, -1, 1, 1}},
    };
    for (const Case& c : cases) {
        Rect got = ToToolkit(c.device, c.scale);
        EXPECT_TRUE(Same(got, c.toolkit)) << got.x << " " << got.y << " " << got.width << " " << got.height;
    }
    // A pointer left of the window is left of it in toolkit pixels too, not on its first column.
    EXPECT_EQ(ToToolkit(-1, two), -1);
    EXPECT_EQ(ToToolkit(3, two), 1);
    EXPECT_EQ(ToToolkit(-1, oneAndAHalf), -1);
}

// Every device pixel belongs to the toolkit pixel whose device pixels hold it, and the device edges
// of toolkit positions come back as those positions, at each scale a compositor may ask for.
TEST(DeviceScaleTest, DevicePixelsAndToolkitPixelsAgreeAtFractionalScales)
{
    for (int32_t per120 : {120, 135, 150, 180, 210, 240, 270, 300, 480}) {
        ScaleFactor scale = ScaleFactor::In120ths(per120);
        SCOPED_TRACE(per120);
        for (int64_t toolkit = -40; toolkit < 400; ++toolkit) {
            int64_t start = scale.ToDevice(toolkit);
            int64_t end = scale.ToDevice(toolkit + 1);
            ASSERT_LT(start, end) << toolkit;
            EXPECT_EQ(scale.NearestToolkit(start), toolkit);
            for (int64_t device = start; device < end; ++device) {
                ASSERT_EQ(scale.ToolkitPixelOf(device), toolkit) << device;
            }
        }
    }
}

TEST(DeviceScaleTest, FractionalScalesRoundEdgesAndKeepLinesWhole)
{
    const ScaleFactor oneAndAQuarter = ScaleFactor::In120ths(150);
    // A 128x20 button at (2, 22) of a window: its edges at the nearest device pixels.
    EXPECT_TRUE(Same(ToDevice(Rect{2, 22, 128, 20}, oneAndAQuarter), Rect{3, 28, 160, 25}));
    EXPECT_TRUE(Same(ToDevice(Rect{2, 22, 128, 20}, ScaleFactor::In120ths(180)), Rect{3, 33, 192, 30}));
    // Lines are whole device pixels, never none.
    EXPECT_EQ(oneAndAQuarter.Thickness(1), 1);
    EXPECT_EQ(oneAndAQuarter.Thickness(2), 3);
    EXPECT_EQ(ScaleFactor::In120ths(180).Thickness(1), 2);
    EXPECT_EQ(ScaleFactor::In120ths(180).Thickness(0), 0);
    EXPECT_FALSE(oneAndAQuarter.IsWhole());
    EXPECT_TRUE(ScaleFactor::Whole(3).IsWhole());
    EXPECT_EQ(oneAndAQuarter.RoundedUp(), 2);
    // The setting wins, and a compositor's scale is held within 1..4.
    EXPECT_EQ(ScaleFor(oneAndAQuarter, 2), ScaleFactor::Whole(2));
    EXPECT_EQ(ScaleFor(oneAndAQuarter, 0), oneAndAQuarter);
    EXPECT_EQ(ScaleFor(ScaleFactor::In120ths(90), 0), ScaleFactor());
    EXPECT_EQ(ScaleFor(ScaleFactor::In120ths(600), 0), ScaleFactor::Whole(4));
}

TEST(DeviceScaleTest, ToolkitAreasGrowByTheScaleWithinTheRange)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    EXPECT_TRUE(Same(ToDevice(Rect{-3, 5, 10, 2}, ScaleFactor::Whole(3)), Rect{-9, 15, 30, 6}));
    // A form far out keeps its edges in range instead of wrapping round.
    Rect far = ToDevice(Rect{kMax - 10, 0, 100, 1}, ScaleFactor::Whole(2));
    EXPECT_EQ(far.x, kMax);
    EXPECT_EQ(far.width, 0);
}

} // namespace
} // namespace kivo::test
