// Text: where its pixels land, how wide it measures, and codes the face cannot draw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosted/render/Canvas.h"

namespace kivo::test {
namespace {

constexpr Argb kPaper = 0xFFFFFFFF;
constexpr Argb kInk = 0xFF000000;

std::vector<uint32_t> Codes(const std::string& text)
{
    return std::vector<uint32_t>(text.begin(), text.end());
}

class TextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        font_ = OpenDefaultFont(14);
        ASSERT_NE(font_, nullptr) << "a sans font is needed on the machine (fonts-dejavu-core)";
    }

    // Paper over `area`, then `codes` drawn at (x, y).
    void Draw(Rect area, int32_t x, int32_t y, const std::vector<uint32_t>& codes, Argb color = kInk)
    {
        ASSERT_TRUE(canvas_.Reset(area));
        canvas_.Fill(area, kPaper);
        canvas_.Text(*font_, x, y, codes.data(), static_cast<int32_t>(codes.size()), color);
    }

    // Pixels that are not paper, inside `box` and outside it.
    void CountInk(Rect box, int& inside, int& outside) const
    {
        inside = 0;
        outside = 0;
        Rect area = canvas_.Area();
        for (int32_t y = area.y; y < area.y + area.height; ++y) {
            for (int32_t x = area.x; x < area.x + area.width; ++x) {
                if (canvas_.PixelAt(x, y) != kPaper) {
                    ++(box.Contains(x, y) ? inside : outside);
                }
            }
        }
    }

    int32_t Width(const std::vector<uint32_t>& codes) const
    {
        return TextWidth(*font_, codes.data(), static_cast<int32_t>(codes.size()));
    }

    FontHandle font_;
    Canvas canvas_;
};

TEST_F(TextTest, InkStaysWithinTheMeasuredBox)
{
    struct Case {
        const char* name;
        Rect area;
        int32_t x;
        int32_t y;
    };
    // The last case puts the canvas a million rows down the surface; text there lands in its rows.
    const Case cases[] = {
        {"Origin", {0, 0, 160, 30}, 5, 4},
        {"Offset", {-40, -20, 160, 30}, -30, -16},
        {"FarDown", {0, 1000000, 160, 30}, 5, 1000004},
    };
    std::vector<uint32_t> label = Codes("Kivo Launcher");
    for (const Case& c : cases) {
        Draw(c.area, c.x, c.y, label);
        Rect box{c.x, c.y, Width(label), LineHeight(*font_)};
        int inside = 0;
        int outside = 0;
        CountInk(box, inside, outside);
        EXPECT_GT(inside, 50) << c.name;
        EXPECT_EQ(outside, 0) << c.name;
        EXPECT_EQ(canvas_.PixelAt(c.x + box.width + 2, c.y + 5), kPaper) << c.name;
    }
}

TEST_F(TextTest, ClipAndDistanceBoundTheInk)
{
    std::vector<uint32_t> label = Codes("MMMMMMMM");
    ASSERT_TRUE(canvas_.Reset({0, 0, 120, 30}));
    canvas_.Fill({0, 0, 120, 30}, kPaper);
    canvas_.Clip({0, 0, 30, 30});
    canvas_.Text(*font_, 5, 4, label.data(), static_cast<int32_t>(label.size()), kInk);
    int inside = 0;
    int outside = 0;
    CountInk({0, 0, 30, 30}, inside, outside);
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);

    for (int32_t far : {-2000000, 2000000}) {
        Draw({0, 0, 120, 30}, 5, far, label);
        Draw({0, 0, 120, 30}, far, 4, label);
        CountInk({0, 0, 0, 0}, inside, outside);
        EXPECT_EQ(outside, 0) << far;
    }
}

TEST_F(TextTest, WidthGrowsWithTheText)
{
    EXPECT_EQ(Width({}), 0);
    EXPECT_EQ(TextWidth(*font_, nullptr, 5), 0);
    int32_t previous = 0;
    for (const char* text : {"K", "Ki", "Kivo", "Kivo Launcher"}) {
        int32_t width = Width(Codes(text));
        EXPECT_GT(width, previous) << text;
        previous = width;
    }
    EXPECT_GT(LineHeight(*font_), 10);
    EXPECT_LT(LineHeight(*font_), 30);
}

TEST_F(TextTest, CodesPastUnicodeAreSkippedAndMissingGlyphsAreSafe)
{
    EXPECT_EQ(Width({'A', 0x110000, 0xFFFFFFFF, 'B'}), Width({'A', 'B'}));
    Draw({0, 0, 60, 30}, 2, 2, {0x110000, 0xFFFFFFFF});
    int inside = 0;
    int outside = 0;
    CountInk({0, 0, 0, 0}, inside, outside);
    EXPECT_EQ(outside, 0);

    // A private-use code the face has no glyph for, a lone surrogate and a control code.
    std::vector<uint32_t> odd = {0x10FFFD, 0xD800, 0x0007, 'x'};
    EXPECT_GE(Width(odd), Width({'x'}));
    Draw({0, 0, 100, 30}, 2, 2, odd);
    CountInk({2, 2, Width(odd), LineHeight(*font_)}, inside, outside);
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
}

TEST_F(TextTest, GlyphsSharingACacheSlotDrawTheirOwnShapes)
{
    // 'A' and U+0141 fall into the same slot of the glyph cache; drawing one between two draws of
    // the other must not leave the wrong shape behind.
    Draw({0, 0, 30, 30}, 2, 2, {'A'});
    std::vector<uint32_t> first(canvas_.Pixels(), canvas_.Pixels() + 30 * 30);
    Draw({0, 0, 30, 30}, 2, 2, {0x141});
    std::vector<uint32_t> other(canvas_.Pixels(), canvas_.Pixels() + 30 * 30);
    Draw({0, 0, 30, 30}, 2, 2, {'A'});
    std::vector<uint32_t> again(canvas_.Pixels(), canvas_.Pixels() + 30 * 30);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
}

TEST_F(TextTest, TranslucentInkBlendsAndKeepsPaperOpaque)
{
    Draw({0, 0, 40, 30}, 2, 2, Codes("W"), 0x80FF0000);
    bool tinted = false;
    for (int32_t y = 0; y < 30; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
            Argb pixel = canvas_.PixelAt(x, y);
            EXPECT_EQ(pixel >> 24, 255u);
            // Half-strength red over white is at most half-way to pure red.
            EXPECT_GE((pixel >> 8) & 0xFF, 0x7Eu);
            tinted = tinted || pixel != kPaper;
        }
    }
    EXPECT_TRUE(tinted);
}

} // namespace
} // namespace kivo::test
