// The bytes of a glyph cache file: the key they were rendered under, the face's metrics and the glyphs,
// checked whole before any of it is believed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kivo {

// What a file looked like when it was used: another file, or the same one changed, has another stamp.
struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t mtimeSeconds = 0;
    int64_t mtimeNanoseconds = 0;

    bool operator==(const FileStamp&) const = default;
};

// Everything that decides a glyph's pixels. The paths are not null-terminated in a file.
struct GlyphCacheKey {
    const char* facePath = nullptr;
    size_t facePathLength = 0;
    FileStamp face;
    int32_t faceIndex = 0;
    int32_t pixelHeight = 0;
    const char* freeTypePath = nullptr;
    size_t freeTypePathLength = 0;
    FileStamp freeType;
    // Of the settings that choose which FreeType the dynamic loader opens.
    uint64_t librarySearch = 0;
};

bool SameKey(const GlyphCacheKey& a, const GlyphCacheKey& b);

// What a face keeps of its size's metrics, as Font has them.
struct FaceMetrics {
    int32_t ascender = 0;
    int32_t descender = 0;
    int32_t reachUp = 0;
    int32_t reachDown = 0;
    int32_t maxAdvance = 0;
};

// A glyph as Font renders it; `coverage` holds width * height bytes, null when that is 0.
struct CachedGlyph {
    uint32_t code = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t advance = 0;
    int32_t width = 0;
    int32_t height = 0;
    const uint8_t* coverage = nullptr;
};

// What a file holds; `glyphs` in rising order of code, each code once.
struct GlyphCacheContents {
    GlyphCacheKey key;
    FaceMetrics metrics;
    const CachedGlyph* glyphs = nullptr;
    uint32_t count = 0;
};

// Stands also for what renders the glyphs: Font's load and render flags and the tables FaceFile hides or
// trims. A change to any of them counts it up, so that no file rendered the old way is used.
constexpr uint32_t kGlyphCacheVersion = 1;
constexpr size_t kMaxGlyphCacheBytes = size_t{8} << 20;
constexpr uint32_t kMaxCachedGlyphs = 8192;
constexpr size_t kMaxCachedPath = 4096;

// A file's bytes taken apart; valid while the bytes are.
class GlyphCacheView {
public:
    // True when `bytes` are a whole file of this format whose every count, size and offset holds.
    bool Parse(const uint8_t* bytes, size_t size);
    const GlyphCacheKey& key() const { return key_; }
    const FaceMetrics& metrics() const { return metrics_; }
    uint32_t Count() const { return count_; }
    CachedGlyph At(uint32_t index) const;
    bool Find(uint32_t code, CachedGlyph& glyph) const;

private:
    GlyphCacheKey key_;
    FaceMetrics metrics_;
    const uint8_t* records_ = nullptr;
    const uint8_t* coverage_ = nullptr;
    uint32_t count_ = 0;
};

// The size of the file of `contents`; 0 when they cannot make one (a path or a glyph out of bounds,
// codes out of order, too many glyphs).
size_t GlyphCacheBytes(const GlyphCacheContents& contents);
// Writes that many bytes to `out`.
void WriteGlyphCache(const GlyphCacheContents& contents, uint8_t* out);
// What a file's last eight bytes hold of the `size` bytes before them.
uint64_t GlyphCacheChecksum(const uint8_t* bytes, size_t size);

} // namespace kivo
