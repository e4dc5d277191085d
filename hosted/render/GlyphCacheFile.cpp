// Glyph cache files: a fixed header, the two paths, a record a glyph, the coverage, and a checksum of
// all of it, little-endian whatever the machine.
#include "hosted/render/GlyphCacheFile.h"

#include <cstring>
#include <initializer_list>

namespace kivo {
namespace {

// Converts a face's key, metrics and glyphs to one block of bytes and back. For writing,
// GlyphCacheBytes checks the contents and gives the size, then WriteGlyphCache fills a buffer of
// that size without checking again. For reading, GlyphCacheView::Parse checks the whole block once
// and copies no path or coverage: the view points into the caller's bytes, which must outlive it,
// and At and Find rely on those checks. Both directions share the same bounds helpers, so a change
// to a limit or to the field order has to hold for both.
constexpr uint8_t kMagic[8] = {'k', 'i', 'v', 'o', 'g', 'l', 'y', 'f'};
// Magic, six 32-bit fields, two stamps, the 64-bit library search value and five metrics: 8 + 24 +
// 80 + 8 + 20 = 140 bytes. It must change together with Parse and WriteGlyphCache.
constexpr size_t kHeaderBytes = 8 + 6 * 4 + 2 * 40 + 8 + 5 * 4;
// Code, left, top, advance, width, height and coverage offset, four bytes each.
constexpr size_t kRecordBytes = 7 * 4;
constexpr size_t kChecksumBytes = 8;
constexpr uint32_t kLastCode = 0x10FFFF;
// Font keeps no glyph wider or taller than this many times its height.
constexpr int32_t kGlyphSidePerPixel = 8;
// The same limit as Font::kMaxPixelHeight; were that raised alone, taller faces would be refused
// here.
constexpr int32_t kLargestPixelHeight = 256;
// Keeps every sum of metrics within 32 bits.
constexpr int32_t kLargestMetric = 1 << 16;

uint32_t Get32(const uint8_t* at)
{
    // Built byte by byte, so `at` needs no alignment: 34 12 00 00 gives 0x1234. Widening before
    // the shift keeps the top byte out of an int's sign bit.
    return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

uint64_t Get64(const uint8_t* at)
{
    return uint64_t{Get32(at)} | uint64_t{Get32(at + 4)} << 32;
}

// Moves `at` past what it wrote, so calls in a row lay out fields in a row.
void Put32(uint8_t*& at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        *at++ = static_cast<uint8_t>(value >> (8 * i));
    }
}

void Put64(uint8_t*& at, uint64_t value)
{
    Put32(at, static_cast<uint32_t>(value));
    Put32(at, static_cast<uint32_t>(value >> 32));
}

// A reader that walks a buffer already known to be long enough.
struct Reader {
    const uint8_t* at;
    uint32_t U32()
    {
        uint32_t value = Get32(at);
        at += 4;
        return value;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    uint64_t U64()
    {
        uint64_t value = Get64(at);
        at += 8;
        return value;
    }
    // Five 64-bit fields, 40 bytes, in the order PutStamp writes them.
    FileStamp Stamp()
    {
        FileStamp stamp;
        stamp.device = U64();
        stamp.inode = U64();
        stamp.size = static_cast<int64_t>(U64());
        stamp.mtimeSeconds = static_cast<int64_t>(U64());
        stamp.mtimeNanoseconds = static_cast<int64_t>(U64());
        return stamp;
    }
};

void PutStamp(uint8_t*& at, const FileStamp& stamp)
{
    Put64(at, stamp.device);
    Put64(at, stamp.inode);
    Put64(at, static_cast<uint64_t>(stamp.size));
    Put64(at, static_cast<uint64_t>(stamp.mtimeSeconds));
    Put64(at, static_cast<uint64_t>(stamp.mtimeNanoseconds));
}

// Not to stand against anyone: it tells a torn or altered file from a whole one, eight bytes a step.
uint64_t Checksum(const uint8_t* bytes, size_t size)
{
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15;
    // The size seeds the sum because the tail alone cannot show trailing zeros: the bytes {5} and
    // {5, 0} both give a tail of 5.
    uint64_t sum = size * kMultiplier;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        sum = (sum ^ Get64(bytes + i)) * kMultiplier;
        // A multiplication carries changes only towards higher bits; this brings them back down
        // before the next step.
        sum ^= sum >> 29;
    }
    uint64_t tail = 0;
    // The last 0 to 7 bytes: of 11 bytes, one step above takes 8 and the other 3 land at shifts 0,
    // 8 and 16.
    for (size_t shift = 0; i < size; ++i, shift += 8) {
        tail |= uint64_t{bytes[i]} << shift;
    }
    sum = (sum ^ tail) * kMultiplier;
    return sum ^ (sum >> 32);
}

bool PathFits(const char* path, size_t length)
{
    // A zero byte inside the length is refused, since the path would end early when used as a C
    // string.
    return path != nullptr && length >= 1 && length <= kMaxCachedPath && std::memchr(path, '\0', length) == nullptr;
}

bool MetricFits(int32_t value)
{
    // Negative values are refused for the descender too: it is a distance below the baseline,
    // which Font::LineHeight adds to the ascender.
    return value >= 0 && value <= kLargestMetric;
}

bool MetricsFit(const FaceMetrics& metrics)
{
    return MetricFits(metrics.ascender) && MetricFits(metrics.descender) && MetricFits(metrics.reachUp) &&
           MetricFits(metrics.reachDown) && MetricFits(metrics.maxAdvance);
}

// The bounds Font::Render keeps: both sides 0 (nothing to draw), or both within 8 times the height.
bool SidesFit(int32_t width, int32_t height, int32_t pixelHeight)
{
    // Callers run KeyFits first, which holds the height to 256, so the limit is at most 2048 and
    // the product cannot overflow. At 16 pixels a side may be 128.
    int32_t limit = kGlyphSidePerPixel * pixelHeight;
    if (width == 0 || height == 0) {
        return width == 0 && height == 0;
    }
    return width > 0 && height > 0 && width <= limit && height <= limit;
}

bool KeyFits(const GlyphCacheKey& key)
{
    return PathFits(key.facePath, key.facePathLength) && PathFits(key.freeTypePath, key.freeTypePathLength) &&
           key.faceIndex >= 0 && key.pixelHeight >= 1 && key.pixelHeight <= kLargestPixelHeight;
}

} // namespace

uint64_t GlyphCacheChecksum(const uint8_t* bytes, size_t size)
{
    return Checksum(bytes, size);
}

bool SameKey(const GlyphCacheKey& a, const GlyphCacheKey& b)
{
    // The lengths are compared first, so that memcmp below never reads past the shorter path.
    return a.facePathLength == b.facePathLength && a.freeTypePathLength == b.freeTypePathLength &&
           a.face == b.face && a.faceIndex == b.faceIndex && a.pixelHeight == b.pixelHeight &&
           a.freeType == b.freeType && a.librarySearch == b.librarySearch &&
           std::memcmp(a.facePath, b.facePath, a.facePathLength) == 0 &&
           std::memcmp(a.freeTypePath, b.freeTypePath, a.freeTypePathLength) == 0;
}

bool GlyphCacheView::Parse(const uint8_t* bytes, size_t size)
{
    *this = GlyphCacheView{};
    // At least 148 bytes, header and checksum, must be there before the magic and the fixed fields
    // are read without further checks.
    if (bytes == nullptr || size < kHeaderBytes + kChecksumBytes || size > kMaxGlyphCacheBytes ||
        std::memcmp(bytes, kMagic, sizeof kMagic) != 0) {
        return false;
    }
    // The checksum covers everything before its own eight bytes, the magic and version included.
    size_t body = size - kChecksumBytes;
    if (Get64(bytes + body) != Checksum(bytes, body)) {
        return false;
    }
    Reader read{bytes + sizeof kMagic};
    GlyphCacheKey key;
    // Tested before the other fields, whose layout belongs to this version.
    if (read.U32() != kGlyphCacheVersion) {
        return false;
    }
    key.faceIndex = read.I32();
    key.pixelHeight = read.I32();
    key.facePathLength = read.U32();
    key.freeTypePathLength = read.U32();
    uint32_t count = read.U32();
    key.face = read.Stamp();
    key.freeType = read.Stamp();
    key.librarySearch = read.U64();
    FaceMetrics metrics;
    metrics.ascender = read.I32();
    metrics.descender = read.I32();
    metrics.reachUp = read.I32();
    metrics.reachDown = read.I32();
    metrics.maxAdvance = read.I32();
    // Each bound is checked before it is added to, so no sum below can wrap.
    if (key.facePathLength > kMaxCachedPath || key.freeTypePathLength > kMaxCachedPath || count > kMaxCachedGlyphs) {
        return false;
    }
    size_t recordsAt = kHeaderBytes + key.facePathLength + key.freeTypePathLength;
    size_t coverageAt = recordsAt + size_t{count} * kRecordBytes;
    // The paths and records must end within the body; this also keeps the subtraction that gives
    // `coverageSize` from wrapping.
    if (coverageAt > body) {
        return false;
    }
    // The paths lie back to back with no terminator, so they are usable only with their lengths.
    key.facePath = reinterpret_cast<const char*>(bytes + kHeaderBytes);
    key.freeTypePath = key.facePath + key.facePathLength;
    if (!KeyFits(key) || !MetricsFit(metrics)) {
        return false;
    }
    size_t coverageSize = body - coverageAt;
    size_t offset = 0;
    uint32_t previous = 0;
    for (uint32_t i = 0; i < count; ++i) {
        Reader record{bytes + recordsAt + size_t{i} * kRecordBytes};
        uint32_t code = record.U32();
        // Steps over left, top and advance, which At reads later.
        record.at += 12;
        int32_t width = record.I32();
        int32_t height = record.I32();
        uint32_t at = record.U32();
        // Codes rise, so that a code is found by halving; offsets follow on, so that nothing overlaps.
        if (code > kLastCode || (i > 0 && code <= previous) || !SidesFit(width, height, key.pixelHeight) ||
            at != offset) {
            return false;
        }
        size_t area = static_cast<size_t>(width) * static_cast<size_t>(height);
        // `offset` never exceeds `coverageSize`, so the subtraction cannot wrap, where adding the
        // area first would need a check of its own.
        if (area > coverageSize - offset) {
            return false;
        }
        offset += area;
        previous = code;
    }
    // Coverage that no record accounts for makes the file invalid, even when there are no glyphs.
    if (offset != coverageSize) {
        return false;
    }
    key_ = key;
    metrics_ = metrics;
    records_ = bytes + recordsAt;
    coverage_ = bytes + coverageAt;
    count_ = count;
    return true;
}

// `index` must be below the count; it is not checked here.
CachedGlyph GlyphCacheView::At(uint32_t index) const
{
    Reader record{records_ + size_t{index} * kRecordBytes};
    CachedGlyph glyph;
    glyph.code = record.U32();
    glyph.left = record.I32();
    glyph.top = record.I32();
    glyph.advance = record.I32();
    glyph.width = record.I32();
    glyph.height = record.I32();
    uint32_t offset = Get32(record.at);
    // An empty glyph's offset is where the next glyph's bytes start, or the end of the coverage,
    // so it must not be given a pointer.
    if (glyph.width > 0) {
        glyph.coverage = coverage_ + offset;
    }
    return glyph;
}

bool GlyphCacheView::Find(uint32_t code, CachedGlyph& glyph) const
{
    // Searches the half-open range from `low` to `high`. For 97 among 65, 66, 67, 97, 98 it looks
    // at index 2 (67), then 4 (98), then 3, and finds it. An empty view reads nothing.
    uint32_t low = 0;
    uint32_t high = count_;
    while (low < high) {
        uint32_t middle = low + (high - low) / 2;
        uint32_t there = Get32(records_ + size_t{middle} * kRecordBytes);
        if (there == code) {
            glyph = At(middle);
            return true;
        }
        if (there < code) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return false;
}

// Returns 0 for contents that cannot be written, which no valid size can be, since the header and
// checksum always count.
size_t GlyphCacheBytes(const GlyphCacheContents& contents)
{
    const GlyphCacheKey& key = contents.key;
    if (!KeyFits(key) || !MetricsFit(contents.metrics) || contents.count > kMaxCachedGlyphs ||
        (contents.count > 0 && contents.glyphs == nullptr)) {
        return 0;
    }
    size_t size = kHeaderBytes + key.facePathLength + key.freeTypePathLength + size_t{contents.count} * kRecordBytes +
                  kChecksumBytes;
    for (uint32_t i = 0; i < contents.count; ++i) {
        const CachedGlyph& glyph = contents.glyphs[i];
        // Equal codes fail as well as falling ones, which is why GlyphCache::Save removes
        // duplicates after sorting.
        bool rises = i == 0 || glyph.code > contents.glyphs[i - 1].code;
        if (glyph.code > kLastCode || !rises || !SidesFit(glyph.width, glyph.height, key.pixelHeight) ||
            (glyph.width > 0 && glyph.coverage == nullptr)) {
            return 0;
        }
        size += static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.height);
        // Tested after each glyph, so the sum passes the limit by one glyph's area at most and
        // cannot wrap.
        if (size > kMaxGlyphCacheBytes) {
            return 0;
        }
    }
    return size;
}

// `out` must have room for what GlyphCacheBytes returned for the same contents, and that must not
// have been 0.
void WriteGlyphCache(const GlyphCacheContents& contents, uint8_t* out)
{
    const GlyphCacheKey& key = contents.key;
    const FaceMetrics& metrics = contents.metrics;
    uint8_t* at = out;
    std::memcpy(at, kMagic, sizeof kMagic);
    at += sizeof kMagic;
    Put32(at, kGlyphCacheVersion);
    Put32(at, static_cast<uint32_t>(key.faceIndex));
    Put32(at, static_cast<uint32_t>(key.pixelHeight));
    Put32(at, static_cast<uint32_t>(key.facePathLength));
    Put32(at, static_cast<uint32_t>(key.freeTypePathLength));
    Put32(at, contents.count);
    PutStamp(at, key.face);
    PutStamp(at, key.freeType);
    Put64(at, key.librarySearch);
    for (int32_t metric : {metrics.ascender, metrics.descender, metrics.reachUp, metrics.reachDown, metrics.maxAdvance}) {
        Put32(at, static_cast<uint32_t>(metric));
    }
    std::memcpy(at, key.facePath, key.facePathLength);
    at += key.facePathLength;
    std::memcpy(at, key.freeTypePath, key.freeTypePathLength);
    at += key.freeTypePathLength;
    uint32_t offset = 0;
    for (uint32_t i = 0; i < contents.count; ++i) {
        const CachedGlyph& glyph = contents.glyphs[i];
        Put32(at, glyph.code);
        Put32(at, static_cast<uint32_t>(glyph.left));
        Put32(at, static_cast<uint32_t>(glyph.top));
        Put32(at, static_cast<uint32_t>(glyph.advance));
        Put32(at, static_cast<uint32_t>(glyph.width));
        Put32(at, static_cast<uint32_t>(glyph.height));
        Put32(at, offset);
        // An empty glyph adds nothing, so the next record repeats its offset, as Parse expects.
        offset += static_cast<uint32_t>(glyph.width) * static_cast<uint32_t>(glyph.height);
    }
    // A second pass in the same order as the records, so that each glyph's bytes land at the
    // offset written for it.
    for (uint32_t i = 0; i < contents.count; ++i) {
        const CachedGlyph& glyph = contents.glyphs[i];
        size_t area = static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.height);
        if (area > 0) {
            std::memcpy(at, glyph.coverage, area);
            at += area;
        }
    }
    // Taken once `at` has passed the last coverage byte, so it covers all but itself.
    uint64_t sum = Checksum(out, static_cast<size_t>(at - out));
    Put64(at, sum);
}

} // namespace kivo
