// Glyph cache files as any process of the user may leave them: whatever the bytes, either no file or
// one whose every glyph lies within them and within the bounds Font keeps, and which writes back to
// the same bytes. Each input is tried as it is and with its checksum made right, so that the checks
// behind the checksum are reached too.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "hosted/render/GlyphCacheFile.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

bool Within(const void* at, size_t length, const uint8_t* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(at);
    return bytes >= data && length <= size && bytes - data <= static_cast<ptrdiff_t>(size - length);
}

void Check(const uint8_t* data, size_t size)
{
    kivo::GlyphCacheView view;
    if (!view.Parse(data, size)) {
        return;
    }
    const kivo::GlyphCacheKey& key = view.key();
    FUZZ_CHECK(key.pixelHeight >= 1 && key.pixelHeight <= 256 && key.faceIndex >= 0);
    FUZZ_CHECK(Within(key.facePath, key.facePathLength, data, size));
    FUZZ_CHECK(Within(key.freeTypePath, key.freeTypePathLength, data, size));
    const kivo::FaceMetrics& metrics = view.metrics();
    FUZZ_CHECK(metrics.ascender >= 0 && metrics.descender >= 0 && metrics.reachUp >= 0 && metrics.reachDown >= 0);
    std::vector<kivo::CachedGlyph> glyphs;
    for (uint32_t i = 0; i < view.Count(); ++i) {
        kivo::CachedGlyph glyph = view.At(i);
        int32_t limit = 8 * key.pixelHeight;
        FUZZ_CHECK(glyph.code <= 0x10FFFF && (i == 0 || glyph.code > glyphs.back().code));
        FUZZ_CHECK(glyph.width >= 0 && glyph.height >= 0 && glyph.width <= limit && glyph.height <= limit);
        size_t area = static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.height);
        FUZZ_CHECK((area > 0) == (glyph.coverage != nullptr));
        FUZZ_CHECK(area == 0 || Within(glyph.coverage, area, data, size));
        kivo::CachedGlyph found;
        FUZZ_CHECK(view.Find(glyph.code, found) && found.coverage == glyph.coverage);
        glyphs.push_back(glyph);
    }
    kivo::GlyphCacheContents contents{key, metrics, glyphs.data(), view.Count()};
    FUZZ_CHECK(kivo::GlyphCacheBytes(contents) == size);
    std::vector<uint8_t> again(size);
    kivo::WriteGlyphCache(contents, again.data());
    FUZZ_CHECK(std::memcmp(again.data(), data, size) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Check(data, size);
    if (size < 8) {
        return 0;
    }
    std::vector<uint8_t> sealed(data, data + size);
    uint64_t sum = kivo::GlyphCacheChecksum(sealed.data(), size - 8);
    for (int i = 0; i < 8; ++i) {
        sealed[size - 8 + i] = static_cast<uint8_t>(sum >> (8 * i));
    }
    Check(sealed.data(), size);
    return 0;
}
