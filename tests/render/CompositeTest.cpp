// Compositing one canvas over another at its own place, as the headless display lays windows out.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "hosted/render/Canvas.h"
#include "tests/render/ArgbReference.h"

namespace kivo::test {
namespace {

constexpr Argb kDesktop = 0xFF336699;

class CompositeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(desktop_.Reset({0, 0, 10, 10}));
        desktop_.Fill({0, 0, 10, 10}, kDesktop);
        // A window reaching past the desktop's right and bottom edges: opaque, half and clear pixels.
        ASSERT_TRUE(window_.Reset({7, 8, 4, 3}));
        window_.Fill({7, 8, 4, 3}, 0xFFF0E0D0);
        window_.Fill({8, 8, 1, 1}, 0x80FF0000);
        window_.Fill({9, 8, 1, 1}, 0x00FFFFFF);
    }

    Canvas desktop_;
    Canvas window_;
};

TEST_F(CompositeTest, BlendsAtTheSourcePlaceScaledByOpacity)
{
    desktop_.Composite(window_, 0.8);
    ExpectNear(desktop_.PixelAt(7, 8), Reference(kDesktop, 0xFFF0E0D0, 0.8));
    ExpectNear(desktop_.PixelAt(7, 9), Reference(kDesktop, 0xFFF0E0D0, 0.8));
    ExpectNear(desktop_.PixelAt(8, 8), Reference(kDesktop, 0xFFFF0000, 0.8 * 0x80 / 255.0));
    EXPECT_EQ(desktop_.PixelAt(9, 8), kDesktop) << "a clear source pixel leaves the desktop";
    EXPECT_EQ(desktop_.PixelAt(6, 8), kDesktop);
    EXPECT_EQ(desktop_.PixelAt(7, 7), kDesktop);
    for (int32_t y = 0; y < 10; ++y) {
        for (int32_t x = 0; x < 10; ++x) {
            EXPECT_EQ(desktop_.PixelAt(x, y) >> 24, 255u) << "the desktop stays opaque at " << x << "," << y;
        }
    }
}

TEST_F(CompositeTest, OpacityIsClampedToZeroAndOne)
{
    struct Case {
        double opacity;
        Argb expected;
    };
    const Case cases[] = {
        {1.7, 0xFFF0E0D0},
        {1.0, 0xFFF0E0D0},
        {0.0, kDesktop},
        {-0.5, kDesktop},
        {std::numeric_limits<double>::quiet_NaN(), kDesktop},
    };
    for (const Case& c : cases) {
        desktop_.Fill({0, 0, 10, 10}, kDesktop);
        desktop_.Composite(window_, c.opacity);
        EXPECT_EQ(desktop_.PixelAt(7, 9), c.expected) << "opacity " << c.opacity;
    }
}

TEST_F(CompositeTest, KeepsToTheClip)
{
    desktop_.Clip({0, 0, 10, 9});
    desktop_.Composite(window_, 1.0);
    EXPECT_EQ(desktop_.PixelAt(7, 8), 0xFFF0E0D0u);
    EXPECT_EQ(desktop_.PixelAt(7, 9), kDesktop);
}

TEST_F(CompositeTest, OverATransparentCanvasKeepsTheSourceColour)
{
    Canvas layer;
    ASSERT_TRUE(layer.Reset({7, 8, 2, 1}));
    layer.Composite(window_, 0.8);
    ExpectNear(layer.PixelAt(7, 8), 0xCCF0E0D0);
    ExpectNear(layer.PixelAt(8, 8), Reference(0, 0xFFFF0000, 0.8 * 0x80 / 255.0));
}

TEST_F(CompositeTest, SourcesFarFromTheAreaOrEmptyChangeNothing)
{
    Canvas far;
    ASSERT_TRUE(far.Reset({0, 2000000, 10, 10}));
    far.Fill({0, 2000000, 10, 10}, 0xFFFFFFFF);
    Canvas empty;
    desktop_.Composite(far, 1.0);
    desktop_.Composite(empty, 1.0);
    EXPECT_EQ(desktop_.PixelAt(0, 0), kDesktop);
    EXPECT_EQ(desktop_.PixelAt(9, 9), kDesktop);
}

} // namespace
} // namespace kivo::test
