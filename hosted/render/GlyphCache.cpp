// A face's cached glyphs: looked up in the file read at the start, and those FreeType renders besides
// kept until they are merged into it.
#include "hosted/render/GlyphCache.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "hosted/render/FreeTypeLibrary.h"

namespace kivo {
namespace {

// Two sets of glyphs stand side by side here for one face at one height: `stored_`, parsed from
// the cache file, and `rendered_`, copies handed in since. Begin must succeed first, because Load
// and Keep do nothing without the path it sets. Take looks in `stored_` alone, so a glyph given to
// Keep is not found through it. Save merges both sets with what the file holds by then, sorts them
// by code, hands them on to be written and empties `rendered_`.
constexpr uint32_t kFirstRoom = 64;

// The result borrows the glyph's coverage, so it may be used only while `glyph` keeps that buffer.
CachedGlyph AsCached(const Glyph& glyph)
{
    return CachedGlyph{glyph.code, glyph.left, glyph.top, glyph.advance, glyph.width, glyph.height,
                       glyph.coverage.get()};
}

// A copy of `from` with coverage of its own; false when memory is short.
bool CopyGlyph(const CachedGlyph& from, Glyph& to)
{
    // A glyph with nothing to draw, such as a space, has area 0: it gets null coverage and still
    // counts as copied, since its advance matters.
    size_t area = static_cast<size_t>(from.width) * static_cast<size_t>(from.height);
    to.coverage.reset(area > 0 ? new (std::nothrow) uint8_t[area] : nullptr);
    if (area > 0 && to.coverage == nullptr) {
        return false;
    }
    if (area > 0) {
        std::memcpy(to.coverage.get(), from.coverage, area);
    }
    to.code = from.code;
    to.left = from.left;
    to.top = from.top;
    to.width = from.width;
    to.height = from.height;
    to.advance = from.advance;
    return true;
}

// Appends the view's glyphs to `all` when it holds `key`.
void AddStored(const StoredGlyphs& stored, const GlyphCacheKey& key, CachedGlyph* all, uint32_t& count)
{
    const GlyphCacheView& view = stored.view();
    // Save passes a key that names the FreeType loaded now, so glyphs stored under another
    // FreeType or an older stamp of the face are left out of the merge.
    if (view.Count() == 0 || !SameKey(view.key(), key)) {
        return;
    }
    for (uint32_t i = 0; i < view.Count(); ++i) {
        all[count++] = view.At(i);
    }
}

} // namespace

bool GlyphCache::Begin(const char* path, int32_t faceIndex, int32_t pixelHeight)
{
    size_t length = path != nullptr ? std::strlen(path) : 0;
    if (!CacheFolderNamed() || length == 0 || length > kMaxCachedPath || !StampOf(path, key_.face)) {
        return false;
    }
    path_.reset(new (std::nothrow) char[length + 1]);
    if (path_ == nullptr) {
        return false;
    }
    std::memcpy(path_.get(), path, length + 1);
    // The key points into the copy owned by `path_`, so it stays good after the caller's string is
    // gone. The length leaves out the terminator, though the copy has it.
    key_.facePath = path_.get();
    key_.facePathLength = length;
    key_.faceIndex = faceIndex;
    key_.pixelHeight = pixelHeight;
    key_.librarySearch = LibrarySearch();
    return true;
}

bool GlyphCache::Load()
{
    return path_ != nullptr && stored_.Read(key_);
}

bool GlyphCache::Take(uint32_t code, Glyph& glyph) const
{
    CachedGlyph cached;
    return stored_.view().Find(code, cached) && CopyGlyph(cached, glyph);
}

bool GlyphCache::Grow()
{
    uint32_t room = renderedRoom_ == 0 ? kFirstRoom : renderedRoom_ * 2;
    std::unique_ptr<Glyph[]> grown(new (std::nothrow) Glyph[room]);
    if (grown == nullptr) {
        return false;
    }
    // Glyphs are moved, since each owns its coverage. Nothing has changed if the allocation above
    // failed, so the glyphs kept so far survive.
    std::move(rendered_.get(), rendered_.get() + renderedCount_, grown.get());
    rendered_ = std::move(grown);
    renderedRoom_ = room;
    return true;
}

void GlyphCache::Keep(const Glyph& glyph)
{
    if (path_ == nullptr || renderedCount_ >= kMaxCachedGlyphs || (renderedCount_ == renderedRoom_ && !Grow())) {
        return;
    }
    // The count rises only after a full copy; a slot whose copy failed is used again by the next
    // glyph.
    if (CopyGlyph(AsCached(glyph), rendered_[renderedCount_])) {
        ++renderedCount_;
    }
}

void GlyphCache::Save(const FaceMetrics& metrics)
{
    if (renderedCount_ == 0) {
        return;
    }
    GlyphCacheKey key = key_;
    key.freeTypePath = LoadedFreeTypeFile();
    key.freeTypePathLength = key.freeTypePath != nullptr ? std::strlen(key.freeTypePath) : 0;
    // What another start wrote meanwhile is kept too.
    bool freeTypeKnown = key.freeTypePath != nullptr && StampOf(key.freeTypePath, key.freeType);
    StoredGlyphs now;
    bool haveNow = freeTypeKnown && now.Read(key);
    // Room for every glyph before duplicates go: 3 rendered, 100 read at the start and the same
    // 100 read now need 203 entries, though at most 103 remain.
    uint32_t room = renderedCount_ + stored_.view().Count() + (haveNow ? now.view().Count() : 0);
    std::unique_ptr<CachedGlyph[]> all(freeTypeKnown ? new (std::nothrow) CachedGlyph[room] : nullptr);
    if (all != nullptr) {
        // Rendered glyphs come first, so that among equal codes they are the ones kept.
        uint32_t count = 0;
        for (uint32_t i = 0; i < renderedCount_; ++i) {
            all[count++] = AsCached(rendered_[i]);
        }
        AddStored(stored_, key, all.get(), count);
        AddStored(now, key, all.get(), count);
        // The sort has to be stable: std::unique keeps the first of equal codes, which must still
        // be the one added first.
        std::stable_sort(all.get(), all.get() + count,
                         [](const CachedGlyph& a, const CachedGlyph& b) { return a.code < b.code; });
        CachedGlyph* end = std::unique(all.get(), all.get() + count,
                                       [](const CachedGlyph& a, const CachedGlyph& b) { return a.code == b.code; });
        // Past the limit the highest codes are dropped, as the list is sorted by now.
        GlyphCacheContents contents{key, metrics, all.get(),
                                    std::min(static_cast<uint32_t>(end - all.get()), kMaxCachedGlyphs)};
        // The entries borrow coverage from `rendered_`, `stored_` and `now`, so this must come
        // before the reset below.
        StoreGlyphs(contents);
    }
    rendered_.reset();
    renderedCount_ = 0;
    // Room goes back to 0 with the array, or Keep would write into an array that is gone.
    renderedRoom_ = 0;
}

} // namespace kivo
