// One FreeType face at one pixel height, with the glyphs it has rendered kept for reuse.
#pragma once

#include <cstdint>
#include <memory>

#include "hosted/render/Canvas.h"
#include "hosted/render/FaceFile.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace kivo {

struct FreeTypeLibrary;

// A rendered glyph: grey coverage (0..255), `width` bytes a row, placed `left` pixels right of the pen
// and `top` pixels above the baseline.
struct Glyph {
    uint32_t code = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t advance = 0;
    std::unique_ptr<uint8_t[]> coverage;
};

class Font {
public:
    // Labels are a line of text; anything taller is a mistake, and it would make each glyph large.
    static constexpr int32_t kMaxPixelHeight = 256;

    // Null when the file is not a face FreeType can use at that height, FreeType cannot be loaded, or
    // memory is short.
    static Font* Open(const char* path, int32_t faceIndex, int32_t pixelHeight);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The glyph of `code` (the face's .notdef when it has none), valid until the next call; null when
    // none can be drawn.
    const Glyph* GlyphFor(uint32_t code) const;
    int32_t Ascender() const { return ascender_; }
    int32_t LineHeight() const { return ascender_ + descender_; }
    // How far any glyph may reach above and below the baseline, and the widest advance.
    int32_t ReachUp() const { return reachUp_; }
    int32_t ReachDown() const { return reachDown_; }
    int32_t MaxAdvance() const { return maxAdvance_; }

private:
    // Direct-mapped by code: Latin-1 never collides, and memory stays bounded whatever is drawn.
    static constexpr uint32_t kCacheSlots = 256;

    Font(const FreeTypeLibrary& freeType, FT_LibraryRec_* library, FT_FaceRec_* face, FaceFile file,
         int32_t pixelHeight);
    bool Render(uint32_t code, Glyph& glyph) const;

    const FreeTypeLibrary& freeType_;
    FT_LibraryRec_* library_;
    FT_FaceRec_* face_;
    // The face reads its tables from here until it is done.
    FaceFile file_;
    int32_t pixelHeight_;
    int32_t ascender_ = 0;
    int32_t descender_ = 0;
    int32_t reachUp_ = 0;
    int32_t reachDown_ = 0;
    int32_t maxAdvance_ = 0;
    mutable Glyph cache_[kCacheSlots];
    mutable bool filled_[kCacheSlots] = {};
};

} // namespace kivo
