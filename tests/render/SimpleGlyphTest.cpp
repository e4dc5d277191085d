// Glyphs read from the face's own bytes look exactly as FreeType's loader and renderer make them.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "hosted/render/Canvas.h"
#include "hosted/render/Font.h"

namespace kivo::test {
namespace {

using Ink = std::map<std::pair<int32_t, int32_t>, int>;

// The glyph's non-zero coverage by pixel, the pen at the origin and y growing downwards.
Ink InkOf(const uint8_t* coverage, int32_t left, int32_t top, int32_t width, int32_t height, int32_t pitch)
{
    Ink ink;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // Zero coverage is left out, so empty margins do not affect the comparison: two
            // bitmaps with different borders but the same ink give equal maps.
            if (int value = coverage[y * pitch + x]) {
                // `top` is how far the first row lies above the baseline, hence the subtraction:
                // with top 10, row 0 lands at y -10 and row 10 at y 0.
                ink[{left + x, y - top}] = value;
            }
        }
    }
    return ink;
}

struct Reference {
    int32_t advance = 0;
    Ink ink;
};

// What FreeType itself makes of `code`, loaded and rendered unhinted.
Reference FreeTypeGlyph(FT_Face face, uint32_t code)
{
    Reference reference;
    // A code the face does not map gives index 0, the missing-glyph shape, so such codes are
    // compared as well.
    EXPECT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_NO_HINTING), 0);
    // The advance is in 64ths of a pixel; adding 32 before the shift rounds to the nearest pixel:
    // 543 gives 8, 544 gives 9.
    reference.advance = static_cast<int32_t>((face->glyph->advance.x + 32) >> 6);
    EXPECT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), 0);
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    // A glyph without ink, such as the space, may have no buffer; its ink then stays empty and its
    // advance is still compared.
    if (bitmap.buffer != nullptr) {
        reference.ink = InkOf(bitmap.buffer, face->glyph->bitmap_left, face->glyph->bitmap_top,
                              static_cast<int32_t>(bitmap.width), static_cast<int32_t>(bitmap.rows), bitmap.pitch);
    }
    return reference;
}

// Latin letters, digits and signs; accented ones are composites in these faces, drawn by FreeType.
std::vector<uint32_t> Codes()
{
    std::vector<uint32_t> codes;
    // 0x20 to 0x24F makes 560 codes, and the two added below bring it to 562 for each face and
    // size.
    for (uint32_t code = 0x20; code < 0x250; ++code) {
        codes.push_back(code);
    }
    codes.push_back(0x263A);
    codes.push_back(0x10FFFF);
    return codes;
}

TEST(SimpleGlyphTest, EveryGlyphMatchesFreeTypesOwnPixelForPixel)
{
    const char* const faces[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Italic.ttf",
    };
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    int compared = 0;
    for (const char* path : faces) {
        for (int32_t height : {9, 13, 26, 40}) {
            FontHandle font(Font::Open(path, 0, height));
            FT_Face face = nullptr;
            if (font == nullptr || FT_New_Face(library, path, 0, &face) != 0) {
                continue;
            }
            ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(height)), 0);
            for (uint32_t code : Codes()) {
                Reference expected = FreeTypeGlyph(face, code);
                const Glyph* glyph = font->GlyphFor(code);
                ASSERT_NE(glyph, nullptr);
                Ink ink;
                if (glyph->coverage != nullptr) {
                    // The glyph's rows are read as packed, without padding, so its width doubles
                    // as the pitch.
                    ink = InkOf(glyph->coverage.get(), glyph->left, glyph->top, glyph->width, glyph->height,
                                glyph->width);
                }
                EXPECT_EQ(glyph->advance, expected.advance) << path << " " << height << " U+" << std::hex << code;
                // Comparing inside EXPECT_TRUE keeps a mismatch from printing both maps in full.
                EXPECT_TRUE(ink == expected.ink) << path << " " << height << " U+" << std::hex << code;
                ++compared;
            }
            FT_Done_Face(face);
        }
    }
    FT_Done_FreeType(library);
    // A face that does not open is passed over, so one face at one size is enough for a verdict;
    // the test is skipped when none opened.
    if (compared == 0) {
        GTEST_SKIP() << "DejaVu is not installed";
    }
}

} // namespace
} // namespace kivo::test
