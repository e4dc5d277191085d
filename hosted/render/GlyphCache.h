// A face's glyphs at one height as the cache file has them, and those rendered since that it lacks,
// for Font.
#pragma once

#include <cstdint>
#include <memory>

#include "hosted/render/Glyph.h"
#include "hosted/render/GlyphCacheFile.h"
#include "hosted/render/GlyphCacheStore.h"

namespace kivo {

class GlyphCache {
public:
    GlyphCache() = default;
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;

    // For the face at `path`, stamped now, before it is read; false when there is no cache folder to
    // use or the face is not there, and the cache is then not used.
    bool Begin(const char* path, int32_t faceIndex, int32_t pixelHeight);
    // Reads the face's file; true when it holds, and its metrics are the face's.
    bool Load();
    const FaceMetrics& metrics() const { return stored_.view().metrics(); }
    // The face's path, as Begin took it; null without one.
    const char* path() const { return path_.get(); }

    // The glyph of `code` from the file, copied into `glyph`; false when the file lacks it or memory
    // is short.
    bool Take(uint32_t code, Glyph& glyph) const;
    // A glyph FreeType rendered, kept for the file.
    void Keep(const Glyph& glyph);
    bool Unsaved() const { return renderedCount_ > 0; }
    // The glyphs kept, with those the file holds now and those read from it before, in place of it
    // under the key of the FreeType loaded now. What is kept is let go of, written or not.
    void Save(const FaceMetrics& metrics);

private:
    bool Grow();

    std::unique_ptr<char[]> path_;
    GlyphCacheKey key_;
    StoredGlyphs stored_;
    std::unique_ptr<Glyph[]> rendered_;
    uint32_t renderedCount_ = 0;
    uint32_t renderedRoom_ = 0;
};

} // namespace kivo
