// Reading a simple glyph: its contours' ends, its flags with their repeats, its coordinate deltas, and
// its advance from the horizontal metrics; FreeType's own rasteriser then covers the pixels.
#include "hosted/render/SimpleGlyph.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

#include "hosted/render/Font.h"

namespace kivo {
namespace {

// Reads one TrueType glyph straight from the font's tables and has FreeType's rasteriser turn its
// outline into a grey coverage bitmap. FindSimpleGlyphs runs first and fills the table spans and
// format fields that DrawSimpleGlyph then relies on. For a glyph, the loca and hmtx entries are
// looked up, the contour data is decoded into Contours, and the points are scaled, shifted and
// rendered into the Glyph. A bounds-checked Reader carries the position from one decoding step to
// the next, so flags, x deltas and y deltas must be read in that order. Data outside what this
// path handles ends in NotSimple.
constexpr uint32_t TagOf(const char (&name)[5])
{
    return uint32_t{static_cast<uint8_t>(name[0])} << 24 | uint32_t{static_cast<uint8_t>(name[1])} << 16 |
        uint32_t{static_cast<uint8_t>(name[2])} << 8 | static_cast<uint8_t>(name[3]);
}

constexpr uint8_t kOnCurve = 0x01;
constexpr uint8_t kShortX = 0x02;
constexpr uint8_t kShortY = 0x04;
constexpr uint8_t kRepeat = 0x08;
// This bit and its y twin have two meanings. Beside the short bit they give the sign of the
// one-byte delta, set for positive; without it, set means a delta of zero with no bytes stored,
// and clear means a 16-bit delta follows.
constexpr uint8_t kSameOrPositiveX = 0x10;
constexpr uint8_t kSameOrPositiveY = 0x20;
constexpr uint8_t kOverlap = 0x40;
// FreeType keeps the outline's counts in 16 bits.
constexpr int32_t kMostPoints = std::numeric_limits<int16_t>::max();

uint32_t U16(const uint8_t* at)
{
    return uint32_t{at[0]} << 8 | at[1];
}

int32_t S16(const uint8_t* at)
{
    // The narrowing to 16 bits brings back the sign: bytes FF FE give 65534 from U16 and -2 here.
    return static_cast<int16_t>(U16(at));
}

uint32_t U32(const uint8_t* at)
{
    return U16(at) << 16 | U16(at + 2);
}

// FreeType's FT_MulFix: the product rounded to nearest, halves away from zero.
int64_t MulFix(int64_t value, int64_t scale)
{
    int64_t product = value * scale;
    // The shift rounds down, so a negative product gets one less to send its halves away from
    // zero: 1 times 0x8000 gives 1, and -1 times 0x8000 gives -1 rather than 0.
    return (product + 0x8000 - (product < 0 ? 1 : 0)) >> 16;
}

// Reads forward within [at, end); every read says first whether the bytes are there.
struct Reader {
    const uint8_t* at;
    const uint8_t* end;

    // Compares with the bytes left instead of advancing `at` by `count`, which could form a
    // pointer past the end when the count comes from the font.
    bool Has(size_t count) const { return static_cast<size_t>(end - at) >= count; }
};

bool Location(const SimpleGlyphs& glyphs, uint32_t index, size_t& start, size_t& end)
{
    size_t width = glyphs.longOffsets ? 4 : 2;
    // A glyph ends where the next one starts, so two neighbouring entries must fit, hence the 2.
    if ((size_t{index} + 2) * width > glyphs.loca.size) {
        return false;
    }
    const uint8_t* entry = glyphs.loca.bytes + size_t{index} * width;
    // Short entries hold half the byte offset: a stored 150 means byte 300.
    start = glyphs.longOffsets ? U32(entry) : size_t{U16(entry)} * 2;
    end = glyphs.longOffsets ? U32(entry + 4) : size_t{U16(entry + 2)} * 2;
    // Equal offsets pass, for they mark a glyph with no outline, such as a space.
    return start <= end && end <= glyphs.glyf.size;
}

// The advance and left side bearing of glyph `index`, in font units.
bool Metrics(const SimpleGlyphs& glyphs, uint32_t index, int64_t& advance, int64_t& bearing)
{
    size_t count = glyphs.horizontalMetrics;
    if (count == 0) {
        return false;
    }
    // The table begins with `count` pairs of advance and bearing, four bytes a pair, followed by
    // bare two-byte bearings for glyphs that share the last advance. With a count of 3, glyph 5
    // takes its advance from byte 8 and its bearing from byte 12 + 2 * 2 = 16.
    size_t full = std::min<size_t>(index, count - 1);
    size_t bearingAt = index < count ? 4 * size_t{index} + 2 : 4 * count + 2 * (size_t{index} - count);
    if (4 * full + 4 > glyphs.hmtx.size || bearingAt + 2 > glyphs.hmtx.size) {
        return false;
    }
    advance = U16(glyphs.hmtx.bytes + 4 * full);
    bearing = S16(glyphs.hmtx.bytes + bearingAt);
    return true;
}

// The points and tags FreeType would make of a simple glyph, before scaling.
struct Contours {
    std::unique_ptr<FT_Vector[]> points;
    // Holds the raw flags while the deltas are read, and the on-curve bit alone once ReadContours
    // succeeds.
    std::unique_ptr<char[]> tags;
    std::unique_ptr<short[]> ends;
    int32_t pointCount = 0;
    int32_t contourCount = 0;
};

SimpleGlyphResult ReadFlags(Reader& in, Contours& contours)
{
    for (int32_t i = 0; i < contours.pointCount;) {
        if (!in.Has(1)) {
            return SimpleGlyphResult::NotSimple;
        }
        uint8_t flag = *in.at++;
        int32_t times = 1;
        if ((flag & kRepeat) != 0) {
            if (!in.Has(1)) {
                return SimpleGlyphResult::NotSimple;
            }
            // The extra byte counts further points, so a flag followed by 3 covers four points.
            times += *in.at++;
        }
        if (i == 0 && (flag & kOverlap) != 0) {
            return SimpleGlyphResult::NotSimple;
        }
        // Stops at the last point even if the repeat count runs further, which keeps the writes
        // inside `tags`.
        for (; times > 0 && i < contours.pointCount; --times, ++i) {
            contours.tags[i] = static_cast<char>(flag);
        }
    }
    return SimpleGlyphResult::Drawn;
}

// One axis of deltas: a byte whose sign the flag gives, the last value again, or a 16-bit delta.
SimpleGlyphResult ReadAxis(Reader& in, Contours& contours, uint8_t shortBit, uint8_t sameBit, bool isX)
{
    int64_t value = 0;
    for (int32_t i = 0; i < contours.pointCount; ++i) {
        auto flag = static_cast<uint8_t>(contours.tags[i]);
        int64_t delta = 0;
        if ((flag & shortBit) != 0) {
            if (!in.Has(1)) {
                return SimpleGlyphResult::NotSimple;
            }
            delta = *in.at++;
            delta = (flag & sameBit) != 0 ? delta : -delta;
        } else if ((flag & sameBit) == 0) {
            if (!in.Has(2)) {
                return SimpleGlyphResult::NotSimple;
            }
            delta = S16(in.at);
            in.at += 2;
        }
        // Deltas add up along the whole glyph, across contour boundaries; `value` is not reset
        // where a new contour starts.
        value += delta;
        (isX ? contours.points[i].x : contours.points[i].y) = value;
    }
    return SimpleGlyphResult::Drawn;
}

SimpleGlyphResult ReadContours(Reader in, int32_t contourCount, Contours& contours)
{
    // Covers the contour ends and the instruction length after them, so those reads need no checks
    // of their own.
    if (!in.Has(2 * static_cast<size_t>(contourCount) + 2)) {
        return SimpleGlyphResult::NotSimple;
    }
    contours.contourCount = contourCount;
    contours.ends.reset(new (std::nothrow) short[static_cast<size_t>(contourCount)]);
    if (!contours.ends) {
        return SimpleGlyphResult::OutOfMemory;
    }
    int32_t previous = -1;
    for (int32_t i = 0; i < contourCount; ++i) {
        int32_t last = S16(in.at);
        in.at += 2;
        // Ends must rise strictly. Starting from -1, this also refuses a negative first end and a
        // contour without points, so at least one point exists below.
        if (last <= previous) {
            return SimpleGlyphResult::NotSimple;
        }
        contours.ends[i] = static_cast<short>(last);
        previous = last;
    }
    contours.pointCount = previous + 1;
    size_t instructions = U16(in.at);
    in.at += 2;
    // An end of 32767 would make 32768 points, one more than the outline's 16-bit count can hold.
    if (contours.pointCount > kMostPoints || !in.Has(instructions)) {
        return SimpleGlyphResult::NotSimple;
    }
    // The instructions are skipped, since the glyph is drawn unhinted.
    in.at += instructions;
    contours.points.reset(new (std::nothrow) FT_Vector[static_cast<size_t>(contours.pointCount)]);
    contours.tags.reset(new (std::nothrow) char[static_cast<size_t>(contours.pointCount)]);
    if (!contours.points || !contours.tags) {
        return SimpleGlyphResult::OutOfMemory;
    }
    SimpleGlyphResult result = ReadFlags(in, contours);
    if (result == SimpleGlyphResult::Drawn) {
        result = ReadAxis(in, contours, kShortX, kSameOrPositiveX, true);
    }
    if (result == SimpleGlyphResult::Drawn) {
        result = ReadAxis(in, contours, kShortY, kSameOrPositiveY, false);
    }
    if (result != SimpleGlyphResult::Drawn) {
        return result;
    }
    // What is left of a flag is whether its point lies on the curve.
    for (int32_t i = 0; i < contours.pointCount; ++i) {
        // The other bits must go because FreeType reads tags its own way: the bit that is kShortX
        // here would mark a cubic control point there.
        contours.tags[i] = static_cast<char>(contours.tags[i] & kOnCurve);
    }
    return result;
}

// Scales the points, moves them so that the first phantom point is the origin, as FreeType's loader
// does, covers the pixels of their box with FreeType's rasteriser and keeps them.
SimpleGlyphResult Cover(FT_Library library, Contours& contours, GlyphScale scale, FT_Pos origin, int32_t limit,
                        Glyph& glyph)
{
    FT_Pos left = std::numeric_limits<FT_Pos>::max();
    FT_Pos right = std::numeric_limits<FT_Pos>::min();
    FT_Pos bottom = left;
    FT_Pos top = right;
    for (int32_t i = 0; i < contours.pointCount; ++i) {
        FT_Vector& point = contours.points[i];
        point.x = MulFix(point.x, scale.x) - origin;
        point.y = MulFix(point.y, scale.y);
        left = std::min(left, point.x);
        right = std::max(right, point.x);
        bottom = std::min(bottom, point.y);
        top = std::max(top, point.y);
    }
    // The box grows outwards to whole pixels: a left of -10 and a right of 70, in 64ths, give
    // pixels -1 up to 2, a width of 3.
    FT_Pos pixelLeft = left >> 6;
    FT_Pos pixelBottom = bottom >> 6;
    FT_Pos width = ((right + 63) >> 6) - pixelLeft;
    FT_Pos height = ((top + 63) >> 6) - pixelBottom;
    if (width <= 0 || height <= 0 || width > limit || height > limit) {
        // No bitmap is made here; the glyph keeps the advance set by the caller, and its coverage
        // and box fields are not touched.
        return SimpleGlyphResult::Drawn;
    }
    for (int32_t i = 0; i < contours.pointCount; ++i) {
        // FreeType puts the bitmap's lower left corner at the outline's origin, so the box is
        // moved there by whole pixels, which leaves the antialiasing unchanged.
        contours.points[i].x -= pixelLeft * 64;
        contours.points[i].y -= pixelBottom * 64;
    }
    size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height);
    // The trailing parentheses zero the buffer, as the rasteriser does not clear the pixels it
    // leaves uncovered.
    glyph.coverage.reset(new (std::nothrow) uint8_t[bytes]());
    if (!glyph.coverage) {
        return SimpleGlyphResult::OutOfMemory;
    }
    FT_Outline outline{};
    outline.n_contours = static_cast<short>(contours.contourCount);
    outline.n_points = static_cast<short>(contours.pointCount);
    // The outline borrows these arrays; `contours` still owns them and must outlive the rendering
    // call.
    outline.points = contours.points.get();
    outline.tags = contours.tags.get();
    outline.contours = contours.ends.get();
    // As FreeType's loader marks small sizes.
    outline.flags = scale.ppem < 24 ? FT_OUTLINE_HIGH_PRECISION : FT_OUTLINE_NONE;
    FT_Bitmap bitmap{};
    bitmap.rows = static_cast<unsigned>(height);
    bitmap.width = static_cast<unsigned>(width);
    // A positive pitch puts the top row first in the buffer, with no padding between rows.
    bitmap.pitch = static_cast<int>(width);
    bitmap.buffer = glyph.coverage.get();
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    if (FT_Outline_Get_Bitmap(library, &outline, &bitmap) != 0) {
        glyph.coverage.reset();
        return SimpleGlyphResult::NotSimple;
    }
    glyph.left = static_cast<int32_t>(pixelLeft);
    // The upper edge of the box, counted upwards from the baseline.
    glyph.top = static_cast<int32_t>(pixelBottom + height);
    glyph.width = static_cast<int32_t>(width);
    glyph.height = static_cast<int32_t>(height);
    return SimpleGlyphResult::Drawn;
}

} // namespace

bool FindSimpleGlyphs(FaceFile file, int32_t faceIndex, SimpleGlyphs& glyphs)
{
    TableBytes head = FindTable(file, faceIndex, TagOf("head"));
    TableBytes hhea = FindTable(file, faceIndex, TagOf("hhea"));
    // The sizes cover the fields read below at bytes 50 and 34. A face index with bits above the
    // low 16 names a variation instance in FreeType, so it is refused like a face with an fvar
    // table.
    if (head.size < 54 || hhea.size < 36 || FindTable(file, faceIndex, TagOf("fvar")).bytes != nullptr ||
        (faceIndex >> 16) != 0) {
        return false;
    }
    glyphs.loca = FindTable(file, faceIndex, TagOf("loca"));
    glyphs.glyf = FindTable(file, faceIndex, TagOf("glyf"));
    glyphs.hmtx = FindTable(file, faceIndex, TagOf("hmtx"));
    glyphs.longOffsets = S16(head.bytes + 50) != 0;
    glyphs.horizontalMetrics = U16(hhea.bytes + 34);
    return glyphs.loca.bytes != nullptr && glyphs.glyf.bytes != nullptr && glyphs.hmtx.bytes != nullptr;
}

SimpleGlyphResult DrawSimpleGlyph(FT_LibraryRec_* library, const SimpleGlyphs& glyphs, uint32_t index,
                                  GlyphScale scale, int32_t limit, Glyph& glyph)
{
    size_t start = 0;
    size_t end = 0;
    int64_t advance = 0;
    int64_t bearing = 0;
    if (!Location(glyphs, index, start, end) || !Metrics(glyphs, index, advance, bearing)) {
        return SimpleGlyphResult::NotSimple;
    }
    Reader in{glyphs.glyf.bytes + start, glyphs.glyf.bytes + end};
    int32_t contourCount = 0;
    int64_t leftEdge = 0;
    if (end > start) {
        // The glyph header: the contour count, then four box edges, of which the left one alone is
        // used.
        if (!in.Has(10)) {
            return SimpleGlyphResult::NotSimple;
        }
        contourCount = S16(in.at);
        leftEdge = S16(in.at + 2);
        in.at += 10;
    }
    // A negative count marks a composite glyph.
    if (contourCount < 0) {
        return SimpleGlyphResult::NotSimple;
    }
    // The advance runs between the phantom points FreeType scales one by one.
    int64_t origin = leftEdge - bearing;
    // Rounding both ends can differ from scaling the advance itself: at scale 0x8000, an origin of
    // 1 and an advance of 1 give 1 - 1 = 0, where the advance alone would give 1.
    int64_t advance266 = MulFix(origin + advance, scale.x) - MulFix(origin, scale.x);
    // Rounds 64ths to whole pixels: 95 gives 1 and 96 gives 2. This is stored before the contours
    // are read, so it stays set even if they are refused.
    glyph.advance = static_cast<int32_t>((advance266 + 32) >> 6);
    if (contourCount == 0) {
        return SimpleGlyphResult::Drawn;
    }
    Contours contours;
    SimpleGlyphResult result = ReadContours(in, contourCount, contours);
    if (result != SimpleGlyphResult::Drawn) {
        return result;
    }
    return Cover(library, contours, scale, MulFix(origin, scale.x), limit, glyph);
}

} // namespace kivo
