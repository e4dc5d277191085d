// Where glyph cache files live (a folder of the user's cache) and how they are read and replaced.
// Any failure is silent: without a cache, text is rendered as it would be anyway.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "hosted/render/GlyphCacheFile.h"

namespace kivo {

// Whether the environment names a cache folder (it may not be there yet).
bool CacheFolderNamed();

// The stamp of the file `path` leads to; false when there is none.
bool StampOf(const char* path, FileStamp& stamp);

// Of LD_LIBRARY_PATH and LD_PRELOAD, which may make the dynamic loader open another FreeType.
uint64_t LibrarySearch();

// A cache file read whole, with the bytes it holds kept.
class StoredGlyphs {
public:
    // True when the file for `wanted`'s face, index and height is whole, holds that key, and the
    // FreeType it names is still the file it was; the FreeType parts of `wanted` are not compared.
    bool Read(const GlyphCacheKey& wanted);
    const GlyphCacheView& view() const { return view_; }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    GlyphCacheView view_;
};

// Replaces the file of `contents`' key with them, through a new file in the same folder renamed over
// it; false when that cannot be done.
bool StoreGlyphs(const GlyphCacheContents& contents);

} // namespace kivo
