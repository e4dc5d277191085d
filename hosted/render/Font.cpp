// FreeType behind the opaque Font: opening a face, its line metrics, and grey glyphs kept by code, from
// the glyph cache where it has them.
#include "hosted/render/Font.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "hosted/render/FreeTypeLibrary.h"

namespace kivo {
namespace {

constexpr uint32_t kLastCode = 0x10FFFF;
// Grey, antialiased glyphs need no fitting to the pixel grid, and the font's hinting program would
// cost a start more than all the rest of it. A change here counts kGlyphCacheVersion up.
constexpr FT_Int32 kLoadFlags = FT_LOAD_NO_HINTING;

int32_t CeilPixels(FT_Pos value)
{
    return static_cast<int32_t>((value + 63) >> 6);
}

// The bitmap's row `row`, counted from the top whichever way its pitch runs.
const uint8_t* BitmapRow(const FT_Bitmap& bitmap, uint32_t row)
{
    if (bitmap.pitch >= 0) {
        return bitmap.buffer + static_cast<size_t>(row) * static_cast<size_t>(bitmap.pitch);
    }
    return bitmap.buffer + static_cast<size_t>(bitmap.rows - 1 - row) * static_cast<size_t>(-bitmap.pitch);
}

void CopyCoverage(const FT_Bitmap& bitmap, uint8_t* coverage)
{
    for (uint32_t row = 0; row < bitmap.rows; ++row) {
        const uint8_t* in = BitmapRow(bitmap, row);
        uint8_t* out = coverage + static_cast<size_t>(row) * bitmap.width;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            std::memcpy(out, in, bitmap.width);
            continue;
        }
        for (uint32_t column = 0; column < bitmap.width; ++column) {
            out[column] = (in[column >> 3] & (0x80 >> (column & 7))) != 0 ? 255 : 0;
        }
    }
}

// The face of `path` at that height from a fresh mapping, which it reads from until it is done; null
// when FreeType cannot use it.
FT_Face OpenFreeTypeFace(const FreeTypeLibrary& freeType, FT_Library library, const char* path, int32_t faceIndex,
                 int32_t pixelHeight, bool oneMap, FaceFile& file)
{
    file = MapFaceFile(path);
    if (file.bytes == nullptr) {
        return nullptr;
    }
    HideUnreadTables(file, faceIndex);
    bool trimmed = oneMap && KeepUnicodeMapOnly(file, faceIndex);
    FT_Face face = nullptr;
    if (freeType.FT_New_Memory_Face(library, file.bytes, static_cast<FT_Long>(file.size), faceIndex, &face) == 0) {
        // Without a map it takes, FreeType makes one up from the glyphs' names, which is no map at
        // all for many faces.
        if (trimmed && (face->charmap == nullptr || freeType.FT_Get_CMap_Format(face->charmap) < 0)) {
            freeType.FT_Done_Face(face);
            UnmapFaceFile(file);
            return OpenFreeTypeFace(freeType, library, path, faceIndex, pixelHeight, false, file);
        }
        if (freeType.FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelHeight)) == 0) {
            return face;
        }
        freeType.FT_Done_Face(face);
    }
    UnmapFaceFile(file);
    file = FaceFile{};
    return nullptr;
}

bool ValidFace(const char* path, int32_t faceIndex, int32_t pixelHeight)
{
    return path != nullptr && faceIndex >= 0 && pixelHeight >= 1 && pixelHeight <= Font::kMaxPixelHeight;
}

} // namespace

Font* Font::Open(const char* path, int32_t faceIndex, int32_t pixelHeight)
{
    Font* font = ValidFace(path, faceIndex, pixelHeight) ? new (std::nothrow) Font(faceIndex, pixelHeight) : nullptr;
    if (font == nullptr) {
        return nullptr;
    }
    // Stamped before it is read: should the file change in between, the stamp is of the old one, which
    // no later start finds again.
    font->glyphCache_.Begin(path, faceIndex, pixelHeight);
    if (!font->OpenFace(path)) {
        delete font;
        return nullptr;
    }
    font->TakeMetrics();
    return font;
}

Font* Font::OpenCached(const char* path, int32_t faceIndex, int32_t pixelHeight)
{
    bool cached = CacheFolderNamed() && ValidFace(path, faceIndex, pixelHeight);
    Font* font = cached ? new (std::nothrow) Font(faceIndex, pixelHeight) : nullptr;
    if (font == nullptr) {
        return nullptr;
    }
    if (!font->glyphCache_.Begin(path, faceIndex, pixelHeight) || !font->glyphCache_.Load()) {
        delete font;
        return nullptr;
    }
    const FaceMetrics& metrics = font->glyphCache_.metrics();
    font->ascender_ = metrics.ascender;
    font->descender_ = metrics.descender;
    font->reachUp_ = metrics.reachUp;
    font->reachDown_ = metrics.reachDown;
    font->maxAdvance_ = metrics.maxAdvance;
    return font;
}

Font::Font(int32_t faceIndex, int32_t pixelHeight)
    : faceIndex_(faceIndex), pixelHeight_(pixelHeight)
{
}

bool Font::OpenFace(const char* path) const
{
    faceTried_ = true;
    const FreeTypeLibrary* freeType = LoadFreeTypeLibrary();
    FT_Library library = nullptr;
    if (path == nullptr || freeType == nullptr || freeType->FT_Init_FreeType(&library) != 0) {
        return false;
    }
    FT_Face face = OpenFreeTypeFace(*freeType, library, path, faceIndex_, pixelHeight_, true, file_);
    if (face == nullptr) {
        freeType->FT_Done_FreeType(library);
        return false;
    }
    freeType_ = freeType;
    library_ = library;
    face_ = face;
    return true;
}

void Font::TakeMetrics()
{
    const FT_Size_Metrics& metrics = face_->size->metrics;
    ascender_ = std::max(CeilPixels(metrics.ascender), 0);
    descender_ = std::max(CeilPixels(-metrics.descender), 0);
    reachUp_ = ascender_;
    reachDown_ = descender_;
    if (FT_IS_SCALABLE(face_)) {
        reachUp_ = std::max(reachUp_, CeilPixels(freeType_->FT_MulFix(face_->bbox.yMax, metrics.y_scale)));
        reachDown_ = std::max(reachDown_, CeilPixels(freeType_->FT_MulFix(-face_->bbox.yMin, metrics.y_scale)));
    }
    // Hinting and antialiasing may spill a pixel or two past the outline's box.
    reachUp_ += 2;
    reachDown_ += 2;
    maxAdvance_ = std::max(CeilPixels(metrics.max_advance), pixelHeight_) + 2;
}

Font::~Font()
{
    if (face_ != nullptr) {
        freeType_->FT_Done_Face(face_);
        freeType_->FT_Done_FreeType(library_);
    }
    UnmapFaceFile(file_);
}

void Font::SaveGlyphs()
{
    glyphCache_.Save(FaceMetrics{ascender_, descender_, reachUp_, reachDown_, maxAdvance_});
}

const Glyph* Font::GlyphFor(uint32_t code) const
{
    if (code > kLastCode) {
        return nullptr;
    }
    uint32_t slot = code % kCacheSlots;
    if (filled_[slot] && cache_[slot].code == code) {
        return &cache_[slot];
    }
    Glyph fresh;
    if (!glyphCache_.Take(code, fresh)) {
        // A cached face opens its file only for a glyph the cache lacks.
        if (face_ == nullptr && (faceTried_ || !OpenFace(glyphCache_.path()))) {
            return nullptr;
        }
        if (!Render(code, fresh)) {
            return nullptr;
        }
        glyphCache_.Keep(fresh);
    }
    cache_[slot] = std::move(fresh);
    filled_[slot] = true;
    return &cache_[slot];
}

// A glyph that cannot be loaded is kept as an empty one, so that it is not tried at every draw.
bool Font::Render(uint32_t code, Glyph& glyph) const
{
    glyph.code = code;
    FT_UInt index = freeType_->FT_Get_Char_Index(face_, code);
    if (freeType_->FT_Load_Glyph(face_, index, kLoadFlags) != 0) {
        return true;
    }
    FT_GlyphSlot slot = face_->glyph;
    glyph.advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && freeType_->FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
        return true;
    }
    const FT_Bitmap& bitmap = slot->bitmap;
    // A broken face may give a bitmap of some size without its pixels.
    bool drawable = (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY || bitmap.pixel_mode == FT_PIXEL_MODE_MONO) &&
                    bitmap.buffer != nullptr;
    uint32_t limit = static_cast<uint32_t>(pixelHeight_) * 8;
    if (!drawable || bitmap.width == 0 || bitmap.rows == 0 || bitmap.width > limit || bitmap.rows > limit) {
        return true;
    }
    glyph.coverage.reset(new (std::nothrow) uint8_t[static_cast<size_t>(bitmap.width) * bitmap.rows]);
    if (!glyph.coverage) {
        return false;
    }
    CopyCoverage(bitmap, glyph.coverage.get());
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int32_t>(bitmap.width);
    glyph.height = static_cast<int32_t>(bitmap.rows);
    return true;
}

bool LoadFreeType()
{
    return LoadFreeTypeLibrary() != nullptr;
}

void SaveGlyphs(Font& font)
{
    font.SaveGlyphs();
}

void CloseFont(Font* font)
{
    delete font;
}

void FontDeleter::operator()(Font* font) const
{
    CloseFont(font);
}

int32_t TextWidth(const Font& font, const uint32_t* codes, int32_t count)
{
    if (codes == nullptr) {
        return 0;
    }
    int64_t width = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (const Glyph* glyph = font.GlyphFor(codes[i])) {
            width += glyph->advance;
        }
    }
    return static_cast<int32_t>(std::clamp<int64_t>(width, 0, std::numeric_limits<int32_t>::max()));
}

int32_t LineHeight(const Font& font)
{
    return font.LineHeight();
}

} // namespace kivo
