// Glyph cache files: what is written reads back the same, and bytes that break a count, a size or an
// offset are turned down even when their checksum holds.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "hosted/render/GlyphCacheFile.h"

namespace kivo::test {
namespace {

// Writes a cache of three glyphs to memory, parses it back and compares. Damage is then done at
// two stages: to the finished bytes, which Parse must refuse, and to the contents before writing,
// for which GlyphCacheBytes must answer 0. These offsets mirror the file's layout and have to move
// with it, or a case would break another field than the one it names.
constexpr size_t kCountAt = 28;
constexpr size_t kPixelHeightAt = 16;
constexpr size_t kFacePathLengthAt = 20;
constexpr size_t kAscenderAt = 120;
constexpr size_t kPathsAt = 140;
// Within a record the cases below use the code at 0, the width at 16, the height at 20 and the
// coverage offset at 24.
constexpr size_t kRecordBytes = 28;

const char kFace[] = "/fonts/face.ttf";
const char kFreeType[] = "/lib/libfreetype.so.6";
const uint8_t kCoverageA[] = {1, 2, 3, 4, 5, 6};
const uint8_t kCoverageB[] = {200, 100};

struct Sample {
    // Codes must rise strictly. The space has no pixels and no coverage; the others own exactly
    // width times height bytes, 2 x 3 = 6 and 1 x 2 = 2.
    std::vector<CachedGlyph> glyphs = {
        {' ', 0, 0, 4, 0, 0, nullptr},
        {'A', 1, 9, 8, 2, 3, kCoverageA},
        {0x263A, -1, 2, 7, 1, 2, kCoverageB},
    };
    GlyphCacheContents contents;

    Sample()
    {
        // sizeof less one is the length without the closing NUL, which works because both paths
        // are arrays and not pointers.
        contents.key = GlyphCacheKey{kFace, sizeof kFace - 1, {1, 2, 3, 4, 5}, 0, 13, kFreeType, sizeof kFreeType - 1,
                                     {6, 7, 8, 9, 10}, 11};
        contents.metrics = FaceMetrics{10, 3, 12, 5, 15};
        // Points into this object's own vector: elements may be edited in place, but a copied
        // Sample would still point at the first one's glyphs.
        contents.glyphs = glyphs.data();
        contents.count = static_cast<uint32_t>(glyphs.size());
    }

    std::vector<uint8_t> Bytes() const
    {
        // The size is asked for first; 0 means the contents were refused, and then nothing is
        // written.
        std::vector<uint8_t> bytes(GlyphCacheBytes(contents));
        if (!bytes.empty()) {
            WriteGlyphCache(contents, bytes.data());
        }
        return bytes;
    }
};

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first, so 0x110000 is stored as 00 00 11 00.
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// The checksum made right again, so that the parser's other checks are what is tried.
void Reseal(std::vector<uint8_t>& bytes)
{
    // The sum covers everything but the last 8 bytes, where it is stored itself. Fewer than 8
    // bytes would make the size wrap around, so the emptied file is not resealed.
    uint64_t sum = GlyphCacheChecksum(bytes.data(), bytes.size() - 8);
    for (int i = 0; i < 8; ++i) {
        bytes[bytes.size() - 8 + i] = static_cast<uint8_t>(sum >> (8 * i));
    }
}

TEST(GlyphCacheFileTest, WhatIsWrittenReadsBackTheSame)
{
    Sample sample;
    std::vector<uint8_t> bytes = sample.Bytes();
    ASSERT_FALSE(bytes.empty());
    GlyphCacheView view;
    ASSERT_TRUE(view.Parse(bytes.data(), bytes.size()));
    EXPECT_TRUE(SameKey(view.key(), sample.contents.key));
    EXPECT_EQ(view.metrics().ascender, 10);
    EXPECT_EQ(view.metrics().maxAdvance, 15);
    ASSERT_EQ(view.Count(), 3u);
    for (const CachedGlyph& wanted : sample.glyphs) {
        CachedGlyph found;
        ASSERT_TRUE(view.Find(wanted.code, found)) << wanted.code;
        EXPECT_EQ(found.left, wanted.left);
        EXPECT_EQ(found.top, wanted.top);
        EXPECT_EQ(found.advance, wanted.advance);
        // Must hold before memcmp, which reads the wanted area from the found glyph and would run
        // past a smaller one.
        ASSERT_EQ(found.width * found.height, wanted.width * wanted.height);
        if (wanted.coverage != nullptr) {
            EXPECT_EQ(std::memcmp(found.coverage, wanted.coverage, static_cast<size_t>(wanted.width * wanted.height)), 0);
        }
    }
    // 'B' lies between two stored codes, so the miss comes from inside the range and not from its
    // end.
    CachedGlyph none;
    EXPECT_FALSE(view.Find('B', none));
}

TEST(GlyphCacheFileTest, BrokenFilesAreTurnedDown)
{
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> breakIt;
        // False where the checksum or the size alone must give the damage away.
        bool reseal;
    };
    // 140 + 15 + 21 = 176, so the three records start at 176, 204 and 232.
    size_t records = kPathsAt + sizeof kFace - 1 + sizeof kFreeType - 1;
    // Values sit close to the limits. With a pixel height of 13 the widest glyph is 104, and 105
    // is written. Code 0x20 in the second record repeats the space. Coverage offset 0 gives the
    // third glyph the bytes of 'A', and height 3 makes it need three bytes where two are left. A
    // width of 3 with height 0 has no area, so a check of the product alone would miss it.
    const Case cases[] = {
        {"torn", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }, false},
        {"one byte altered", [](std::vector<uint8_t>& b) { b[b.size() / 2] ^= 1; }, false},
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }, false},
        {"a byte too many", [](std::vector<uint8_t>& b) { b.insert(b.end() - 8, 0); }, true},
        {"a huge count", [](std::vector<uint8_t>& b) { Put32(b, kCountAt, 0xFFFFFFFF); }, true},
        {"one glyph more than there is", [](std::vector<uint8_t>& b) { Put32(b, kCountAt, 4); }, true},
        {"a path longer than the file", [](std::vector<uint8_t>& b) { Put32(b, kFacePathLengthAt, 0x7FFFFFFF); }, true},
        {"no pixel height", [](std::vector<uint8_t>& b) { Put32(b, kPixelHeightAt, 0); }, true},
        {"a negative ascender", [](std::vector<uint8_t>& b) { Put32(b, kAscenderAt, 0xFFFFFFFF); }, true},
        {"codes out of order", [records](std::vector<uint8_t>& b) { Put32(b, records + kRecordBytes, 0x20); }, true},
        {"a code past Unicode", [records](std::vector<uint8_t>& b) { Put32(b, records + 2 * kRecordBytes, 0x110000); },
         true},
        {"a glyph wider than 8 times the height",
         [records](std::vector<uint8_t>& b) { Put32(b, records + kRecordBytes + 16, 8 * 13 + 1); }, true},
        {"a glyph with a width and no height",
         [records](std::vector<uint8_t>& b) { Put32(b, records + 20, 0); Put32(b, records + 16, 3); }, true},
        {"coverage that overlaps",
         [records](std::vector<uint8_t>& b) { Put32(b, records + 2 * kRecordBytes + 24, 0); }, true},
        {"a glyph past the end", [records](std::vector<uint8_t>& b) { Put32(b, records + 2 * kRecordBytes + 20, 3); },
         true},
        {"another version", [](std::vector<uint8_t>& b) { Put32(b, 8, kGlyphCacheVersion + 1); }, true},
    };
    for (const Case& c : cases) {
        // Built afresh, so that each case carries one kind of damage only.
        std::vector<uint8_t> bytes = Sample().Bytes();
        c.breakIt(bytes);
        if (c.reseal) {
            Reseal(bytes);
        }
        GlyphCacheView view;
        EXPECT_FALSE(view.Parse(bytes.data(), bytes.size())) << c.name;
    }
}

TEST(GlyphCacheFileTest, ContentsThatNoFileCanHoldWriteNothing)
{
    struct Case {
        const char* name;
        std::function<void(Sample&)> breakIt;
    };
    // The edits reach the writer through contents.glyphs, which sees the same elements. Without
    // coverage, 'A' still claims 2 x 3 pixels, so writing it would read six bytes from null.
    const Case cases[] = {
        {"codes out of order", [](Sample& s) { std::swap(s.glyphs[0], s.glyphs[1]); }},
        {"a code twice", [](Sample& s) { s.glyphs[1].code = ' '; }},
        {"a glyph too tall", [](Sample& s) { s.glyphs[1].height = 8 * 13 + 1; }},
        {"pixels without coverage", [](Sample& s) { s.glyphs[1].coverage = nullptr; }},
        {"no face path", [](Sample& s) { s.contents.key.facePathLength = 0; }},
        {"a height no face has", [](Sample& s) { s.contents.key.pixelHeight = 257; }},
    };
    for (const Case& c : cases) {
        Sample sample;
        c.breakIt(sample);
        EXPECT_EQ(GlyphCacheBytes(sample.contents), 0u) << c.name;
    }
}

} // namespace
} // namespace kivo::test
