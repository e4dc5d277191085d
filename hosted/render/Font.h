// One face at one pixel height, with the glyphs it has rendered kept for reuse, from the glyph cache
// when that has them and through FreeType when it does not.
#pragma once

#include <cstdint>
#include <memory>

#include "hosted/render/Canvas.h"
#include "hosted/render/FaceFile.h"
#include "hosted/render/Glyph.h"
#include "hosted/render/GlyphCache.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace kivo {

struct FreeTypeLibrary;

class Font {
public:
    // Labels are a line of text; anything taller is a mistake, and it would make each glyph large.
    static constexpr int32_t kMaxPixelHeight = 256;

    // Null when the file is not a face FreeType can use at that height, FreeType cannot be loaded, or
    // memory is short.
    static Font* Open(const char* path, int32_t faceIndex, int32_t pixelHeight);
    // The face as the glyph cache has it, FreeType left unloaded until a glyph the cache lacks is
    // drawn; null when the cache does not hold for the face as it is now.
    static Font* OpenCached(const char* path, int32_t faceIndex, int32_t pixelHeight);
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

    // Whether FreeType rendered glyphs the cache lacks since they were last saved.
    bool HasUnsavedGlyphs() const { return glyphCache_.Unsaved(); }
    // Merges them into the cache; nothing when there are none.
    void SaveGlyphs();

private:
    // Direct-mapped by code: Latin-1 never collides, and memory stays bounded whatever is drawn.
    static constexpr uint32_t kCacheSlots = 256;

    Font(int32_t faceIndex, int32_t pixelHeight);
    // Opens the face through FreeType; false when it cannot be.
    bool OpenFace(const char* path) const;
    void TakeMetrics();
    bool Render(uint32_t code, Glyph& glyph) const;

    int32_t faceIndex_;
    int32_t pixelHeight_;
    // Null until the face is opened.
    mutable const FreeTypeLibrary* freeType_ = nullptr;
    mutable FT_LibraryRec_* library_ = nullptr;
    mutable FT_FaceRec_* face_ = nullptr;
    mutable bool faceTried_ = false;
    // The face reads its tables from here until it is done.
    mutable FaceFile file_;
    int32_t ascender_ = 0;
    int32_t descender_ = 0;
    int32_t reachUp_ = 0;
    int32_t reachDown_ = 0;
    int32_t maxAdvance_ = 0;
    mutable GlyphCache glyphCache_;
    mutable Glyph cache_[kCacheSlots];
    mutable bool filled_[kCacheSlots] = {};
};

} // namespace kivo
