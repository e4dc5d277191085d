// Font files as KIVO_FONT may name them: whatever the bytes, no face or one whose glyphs are bounded
// bitmaps that can be read whole.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "hosted/render/Canvas.h"
#include "hosted/render/Font.h"
#include "tests/fuzz/FuzzCheck.h"

// Writes each input into one in-memory file, opens it by its /proc path as a font 14 pixels high,
// and checks its metrics, a few glyphs and a text width. The file is made on the first run and
// kept for the later ones.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int file = memfd_create("font", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(file);
    FUZZ_CHECK(file >= 0);
    // Emptied first, or a short input would keep the tail of a longer one before it.
    FUZZ_CHECK(ftruncate(file, 0) == 0);
    FUZZ_CHECK(pwrite(file, data, size, 0) == static_cast<ssize_t>(size));

    constexpr int32_t pixelHeight = 14;
    kivo::FontHandle font(kivo::Font::Open(path.c_str(), 0, pixelHeight));
    if (font == nullptr) {
        return 0;
    }
    FUZZ_CHECK(font->LineHeight() >= 0 && font->ReachUp() >= 0 && font->ReachDown() >= 0);
    // 0x10FFFF is the last Unicode code point, and 0x110000 the first number beyond.
    const uint32_t codes[] = {0, 'A', 'g', ' ', 0xE9, 0x263A, 0x10FFFF, 0x110000};
    for (uint32_t code : codes) {
        const kivo::Glyph* glyph = font->GlyphFor(code);
        if (glyph == nullptr) {
            continue;
        }
        FUZZ_CHECK(glyph->width >= 0 && glyph->height >= 0);
        FUZZ_CHECK(glyph->width <= 8 * pixelHeight && glyph->height <= 8 * pixelHeight);
        FUZZ_CHECK((glyph->width * glyph->height > 0) == (glyph->coverage != nullptr));
        // The sum reads every coverage byte, so that a sanitizer can catch a bitmap smaller than
        // its stated size.
        unsigned sum = 0;
        for (int32_t i = 0; i < glyph->width * glyph->height; ++i) {
            sum += glyph->coverage[i];
        }
        FUZZ_CHECK(sum <= 255u * static_cast<unsigned>(glyph->width * glyph->height));
    }
    FUZZ_CHECK(kivo::TextWidth(*font, codes, 8) >= 0);
    return 0;
}
