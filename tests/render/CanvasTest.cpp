// The pixel buffer: sizes it takes or refuses, and filling, blending and outlining within the clip.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "hosted/render/Canvas.h"
#include "tests/render/ArgbReference.h"

namespace kivo::test {
namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr Argb kBackground = 0xFF102030;
constexpr Argb kInk = 0xFFC08040;

TEST(CanvasTest, ResetGivesClearedPixelsInRowsOfTheAreaWidth)
{
    Canvas canvas;
    ASSERT_TRUE(canvas.Reset({-3, 5, 7, 4}));
    EXPECT_EQ(canvas.Stride(), 7);
    ASSERT_NE(canvas.Pixels(), nullptr);
    for (int32_t i = 0; i < 7 * 4; ++i) {
        EXPECT_EQ(canvas.Pixels()[i], 0u);
    }
    canvas.Fill({-3, 5, 7, 4}, kInk);
    ASSERT_TRUE(canvas.Reset({0, 0, 4, 7}));
    EXPECT_EQ(canvas.PixelAt(3, 6), 0u) << "a reused buffer is cleared too";
}

TEST(CanvasTest, EmptyAreaHasNoPixelsAndIgnoresDrawing)
{
    for (Rect area : {Rect{4, 4, 0, 10}, Rect{4, 4, 10, 0}, Rect{4, 4, -5, 3}}) {
        Canvas canvas;
        ASSERT_TRUE(canvas.Reset(area));
        EXPECT_EQ(canvas.Pixels(), nullptr);
        EXPECT_TRUE(canvas.Area().Empty());
        canvas.Fill({0, 0, 100, 100}, kInk);
        canvas.Blend({0, 0, 100, 100}, 0x80FFFFFF);
        canvas.Frame({0, 0, 100, 100}, kInk, 3);
        EXPECT_EQ(canvas.PixelAt(4, 4), 0u);
    }
}

TEST(CanvasTest, AbsurdSizesAreRefusedAndLeaveTheCanvasEmpty)
{
    const Rect absurd[] = {
        {0, 0, kMax, kMax},
        {0, 0, 1 << 20, 1 << 20},
        {kMax - 5, 0, 100, 1},
        {0, kMax - 5, 1, 100},
    };
    for (Rect area : absurd) {
        Canvas canvas;
        ASSERT_TRUE(canvas.Reset({0, 0, 8, 8}));
        EXPECT_FALSE(canvas.Reset(area)) << area.width << "x" << area.height << " at " << area.x << "," << area.y;
        EXPECT_EQ(canvas.Pixels(), nullptr);
        EXPECT_TRUE(canvas.Area().Empty());
        canvas.Fill({0, 0, 8, 8}, kInk);
        EXPECT_EQ(canvas.PixelAt(0, 0), 0u);
        EXPECT_TRUE(canvas.Reset({0, 0, 8, 8})) << "the canvas is usable again";
    }
}

TEST(CanvasTest, AreaFarDownTheSurfaceTakesSurfaceCoordinates)
{
    Canvas canvas;
    ASSERT_TRUE(canvas.Reset({0, 1000000, 4, 4}));
    canvas.Fill({0, 0, 4, 4}, kInk);
    canvas.Fill({1, 1000001, 2, 2}, kBackground);
    canvas.Fill({0, 2000000, 4, 4}, kInk);
    EXPECT_EQ(canvas.Pixels()[0], 0u);
    EXPECT_EQ(canvas.Pixels()[1 * 4 + 1], kBackground);
    EXPECT_EQ(canvas.PixelAt(2, 1000002), kBackground);
    EXPECT_EQ(canvas.PixelAt(3, 1000003), 0u);
    EXPECT_EQ(canvas.PixelAt(1, 1), 0u);
}

TEST(CanvasTest, RectArithmeticDoesNotWrapNearTheLimits)
{
    Rect whole{kMin, kMin, kMax, kMax};
    EXPECT_TRUE(whole.Contains(-2, -2));
    EXPECT_FALSE(whole.Contains(0, 0));
    Rect edge{kMax - 1, 0, 10, 10};
    EXPECT_TRUE(edge.Contains(kMax, 5));
    EXPECT_FALSE(edge.Contains(kMin, 5));
    Rect met = edge.Intersect({0, 0, kMax, 5});
    EXPECT_EQ(met.x, kMax - 1);
    EXPECT_EQ(met.width, 1);
    EXPECT_EQ(met.height, 5);
    EXPECT_TRUE((Rect{0, 0, 5, 5}.Intersect({5, 0, 5, 5}).Empty()));
}

enum class Verb { Fill, Frame };

struct DrawCase {
    const char* name;
    Verb verb;
    Rect rect;
    int32_t thickness;
    bool clipped;
    Rect clip;
};

// The canvas covers x 10..17, y 20..25.
const Rect kArea{10, 20, 8, 6};

bool Expected(const DrawCase& c, int32_t x, int32_t y)
{
    if (!c.rect.Contains(x, y) || (c.clipped && !c.clip.Contains(x, y))) {
        return false;
    }
    if (c.verb == Verb::Fill) {
        return true;
    }
    int64_t t = c.thickness;
    Rect inner{c.rect.x, c.rect.y, 0, 0};
    if (t > 0 && 2 * t < c.rect.width && 2 * t < c.rect.height) {
        inner = {static_cast<int32_t>(c.rect.x + t), static_cast<int32_t>(c.rect.y + t),
                 static_cast<int32_t>(c.rect.width - 2 * t), static_cast<int32_t>(c.rect.height - 2 * t)};
    }
    return t > 0 && !inner.Contains(x, y);
}

class DrawTest : public ::testing::TestWithParam<DrawCase> {};

TEST_P(DrawTest, TouchesExactlyTheRectWithinAreaAndClip)
{
    const DrawCase& c = GetParam();
    Canvas canvas;
    ASSERT_TRUE(canvas.Reset(kArea));
    canvas.Fill(kArea, kBackground);
    if (c.clipped) {
        canvas.Clip(c.clip);
    }
    if (c.verb == Verb::Fill) {
        canvas.Fill(c.rect, kInk);
    } else {
        canvas.Frame(c.rect, kInk, c.thickness);
    }
    for (int32_t y = kArea.y; y < kArea.y + kArea.height; ++y) {
        for (int32_t x = kArea.x; x < kArea.x + kArea.width; ++x) {
            EXPECT_EQ(canvas.PixelAt(x, y), Expected(c, x, y) ? kInk : kBackground) << "at " << x << "," << y;
        }
    }
    canvas.Unclip();
    canvas.Fill(kArea, kInk);
    EXPECT_EQ(canvas.PixelAt(kArea.x, kArea.y), kInk) << "Unclip opens the whole area again";
}

INSTANTIATE_TEST_SUITE_P(
    Canvas, DrawTest,
    ::testing::Values(DrawCase{"FillInside", Verb::Fill, {12, 21, 3, 2}, 0, false, {}},
                      DrawCase{"FillOverTopLeftEdge", Verb::Fill, {5, 15, 7, 7}, 0, false, {}},
                      DrawCase{"FillOverBottomRightEdge", Verb::Fill, {16, 24, 50, 50}, 0, false, {}},
                      DrawCase{"FillOutside", Verb::Fill, {18, 20, 5, 5}, 0, false, {}},
                      DrawCase{"FillNegativeWidth", Verb::Fill, {12, 21, -3, 2}, 0, false, {}},
                      DrawCase{"FillHuge", Verb::Fill, {kMin, kMin, kMax, kMax}, 0, false, {}},
                      DrawCase{"FillReachingPastIntMax", Verb::Fill, {14, 22, kMax, kMax}, 0, false, {}},
                      DrawCase{"FillFarAway", Verb::Fill, {0, 2000000, 100, 100}, 0, false, {}},
                      DrawCase{"FillInClip", Verb::Fill, {10, 20, 8, 6}, 0, true, {12, 22, 3, 3}},
                      DrawCase{"FillClipPastArea", Verb::Fill, {10, 20, 8, 6}, 0, true, {15, 10, 100, 12}},
                      DrawCase{"FillClipOutsideArea", Verb::Fill, {10, 20, 8, 6}, 0, true, {0, 0, 5, 5}},
                      DrawCase{"FrameInside", Verb::Frame, {11, 21, 6, 4}, 1, false, {}},
                      DrawCase{"FrameThick", Verb::Frame, {10, 20, 8, 6}, 2, false, {}},
                      DrawCase{"FrameThickerThanHalf", Verb::Frame, {11, 21, 5, 4}, 3, false, {}},
                      DrawCase{"FrameZeroThickness", Verb::Frame, {11, 21, 5, 4}, 0, false, {}},
                      DrawCase{"FrameOverEdges", Verb::Frame, {8, 18, 6, 6}, 1, false, {}},
                      DrawCase{"FrameHugeThickness", Verb::Frame, {11, 21, 3, 3}, kMax, false, {}},
                      DrawCase{"FrameInClip", Verb::Frame, {10, 20, 8, 6}, 1, true, {10, 20, 4, 3}}),
    [](const ::testing::TestParamInfo<DrawCase>& param) { return param.param.name; });

TEST(CanvasTest, BlendMixesByTheColourAlpha)
{
    struct Case {
        Argb under;
        Argb color;
    };
    const Case cases[] = {
        {kBackground, 0x80FFFFFF}, {kBackground, 0x01FF0000}, {kBackground, 0xFF00FF00}, {kBackground, 0x00FFFFFF},
        {0x00000000, 0x80FF0000}, {0x40204080, 0x80FF8000},
    };
    for (const Case& c : cases) {
        Canvas canvas;
        ASSERT_TRUE(canvas.Reset({0, 0, 3, 1}));
        canvas.Fill({0, 0, 3, 1}, c.under);
        canvas.Blend({1, 0, 5, 5}, c.color);
        EXPECT_EQ(canvas.PixelAt(0, 0), c.under);
        ExpectNear(canvas.PixelAt(1, 0), Reference(c.under, c.color, (c.color >> 24) / 255.0));
        if ((c.under >> 24) == 255) {
            EXPECT_EQ(canvas.PixelAt(2, 0) >> 24, 255u) << "an opaque pixel stays opaque";
        }
    }
}

TEST(CanvasTest, BlendKeepsToTheClip)
{
    Canvas canvas;
    ASSERT_TRUE(canvas.Reset({0, 0, 4, 1}));
    canvas.Fill({0, 0, 4, 1}, kBackground);
    canvas.Clip({2, 0, 1, 1});
    canvas.Blend({0, 0, 4, 1}, 0x80FFFFFF);
    EXPECT_EQ(canvas.PixelAt(1, 0), kBackground);
    EXPECT_NE(canvas.PixelAt(2, 0), kBackground);
    EXPECT_EQ(canvas.PixelAt(3, 0), kBackground);
}

} // namespace
} // namespace kivo::test
