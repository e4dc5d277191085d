// Font files as handed to FreeType: mapped privately, the unread tables renamed in the mapping only.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hosted/render/Canvas.h"
#include "hosted/render/FaceFile.h"
#include "hosted/render/Font.h"
#include "tests/support/TempDir.h"

namespace kivo::test {
namespace {

void Put32(std::string& bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<char>(value >> shift));
    }
}

// A table directory naming `tags` (each table empty), as a face or a collection's face has it.
std::string Directory(const std::vector<std::string>& tags, uint16_t claimedCount)
{
    std::string bytes;
    Put32(bytes, 0x00010000);
    bytes.push_back(static_cast<char>(claimedCount >> 8));
    bytes.push_back(static_cast<char>(claimedCount));
    bytes.append(6, '\0');
    for (const std::string& tag : tags) {
        bytes += tag;
        bytes.append(12, '\0');
    }
    return bytes;
}

std::vector<std::string> TagsOf(const FaceFile& file, size_t directory, size_t count)
{
    std::vector<std::string> tags;
    for (size_t i = 0; i < count; ++i) {
        tags.emplace_back(reinterpret_cast<const char*>(file.bytes) + directory + 12 + 16 * i, 4);
    }
    return tags;
}

TEST(FaceFileTest, KerningIsHiddenInTheMappingAndTheFileStaysAsItWas)
{
    TempDir dir;
    std::string content = Directory({"head", "kern", "name", "glyf", "kerx"}, 5);
    std::string path = dir.WriteFile("face.ttf", content);
    FaceFile file = MapFaceFile(path.c_str());
    ASSERT_NE(file.bytes, nullptr);
    ASSERT_EQ(file.size, content.size());
    HideUnreadTables(file, 0);
    EXPECT_EQ(TagsOf(file, 0, 5), (std::vector<std::string>{"head", "~ern", "name", "glyf", "kerx"}));
    UnmapFaceFile(file);
    EXPECT_EQ(ReadFile(path), content);
}

TEST(FaceFileTest, OnlyTheChosenFaceOfACollectionAndOnlyWhatTheFileHoldsIsTouched)
{
    TempDir dir;
    std::string first = Directory({"kern", "glyf"}, 2);
    // Claims more tables than the file has room for.
    std::string second = Directory({"glyf", "kern"}, 40);
    std::string content = "ttcf";
    Put32(content, 0x00010000);
    Put32(content, 2);
    Put32(content, 20);
    Put32(content, static_cast<uint32_t>(20 + first.size()));
    content += first + second;
    std::string path = dir.WriteFile("faces.ttc", content);

    struct Case {
        int32_t faceIndex;
        std::vector<std::string> first;
        std::vector<std::string> second;
    };
    const Case cases[] = {
        {0, {"~ern", "glyf"}, {"glyf", "kern"}},
        {1, {"kern", "glyf"}, {"glyf", "~ern"}},
        // An instance of the second face shares its directory.
        {1 | (3 << 16), {"kern", "glyf"}, {"glyf", "~ern"}},
        {2, {"kern", "glyf"}, {"glyf", "kern"}},
        {-1, {"kern", "glyf"}, {"glyf", "kern"}},
    };
    for (const Case& c : cases) {
        FaceFile file = MapFaceFile(path.c_str());
        ASSERT_NE(file.bytes, nullptr);
        HideUnreadTables(file, c.faceIndex);
        EXPECT_EQ(TagsOf(file, 20, 2), c.first) << c.faceIndex;
        EXPECT_EQ(TagsOf(file, 20 + first.size(), 2), c.second) << c.faceIndex;
        UnmapFaceFile(file);
    }
}

TEST(FaceFileTest, ShortOrOddFilesAreLeftAlone)
{
    TempDir dir;
    std::string cut = Directory({"kern"}, 1).substr(0, 20);
    std::string notFont = "kern and name are words here";
    for (const std::string& content : {cut, notFont, std::string("ttcf")}) {
        std::string path = dir.WriteFile("odd", content);
        FaceFile file = MapFaceFile(path.c_str());
        ASSERT_NE(file.bytes, nullptr);
        HideUnreadTables(file, 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.bytes), file.size), content);
        UnmapFaceFile(file);
    }
}

// A face whose one table is a character map with these (platform, encoding) records.
std::string FaceWithMaps(const std::vector<std::pair<uint16_t, uint16_t>>& maps, uint16_t claimedMaps)
{
    std::string bytes = Directory({"cmap"}, 1);
    std::string table;
    Put32(table, claimedMaps);
    for (size_t i = 0; i < maps.size(); ++i) {
        Put32(table, uint32_t{maps[i].first} << 16 | maps[i].second);
        Put32(table, static_cast<uint32_t>(100 + i));
    }
    // The record's offset and length.
    bytes.replace(12 + 8, 8, std::string(8, '\0'));
    bytes[12 + 11] = static_cast<char>(bytes.size());
    bytes[12 + 15] = static_cast<char>(table.size());
    return bytes + table;
}

TEST(FaceFileTest, TheMapLeftIsTheOneForAllOfUnicodeElseTheBasicPlane)
{
    using Maps = std::vector<std::pair<uint16_t, uint16_t>>;
    struct Case {
        const char* name;
        Maps maps;
        uint16_t claimed;
        // The record left first, or -1 when the table stays as it was.
        int kept;
    };
    const Case cases[] = {
        {"whole Unicode, last of them", {{0, 3}, {3, 1}, {3, 10}, {0, 4}, {1, 0}}, 5, 3},
        {"basic plane, last of them", {{0, 3}, {1, 0}, {3, 1}, {3, 0}}, 4, 2},
        {"variation sequences are no map", {{3, 1}, {0, 5}}, 2, 0},
        {"no Unicode map", {{1, 0}, {3, 0}}, 2, -1},
        {"one map already", {{3, 1}}, 1, -1},
        {"more records claimed than held", {{0, 3}, {3, 1}}, 9, -1},
    };
    TempDir dir;
    for (const Case& c : cases) {
        std::string content = FaceWithMaps(c.maps, c.claimed);
        std::string path = dir.WriteFile("maps.ttf", content);
        FaceFile file = MapFaceFile(path.c_str());
        ASSERT_NE(file.bytes, nullptr);
        EXPECT_EQ(KeepUnicodeMapOnly(file, 0), c.kept >= 0) << c.name;
        std::string after(reinterpret_cast<const char*>(file.bytes), file.size);
        UnmapFaceFile(file);
        if (c.kept < 0) {
            EXPECT_EQ(after, content) << c.name;
            continue;
        }
        size_t table = content.size() - 4 - 8 * c.maps.size();
        EXPECT_EQ(after.substr(table, 4), std::string("\0\0\0\1", 4)) << c.name;
        EXPECT_EQ(after.substr(table + 4, 8), content.substr(table + 4 + 8 * static_cast<size_t>(c.kept), 8)) << c.name;
    }
}

// Where FreeType refuses the map a face would keep, the face is opened again with all of its maps and
// draws its characters as before.
TEST(FaceFileTest, AMapFreeTypeRefusesLeavesTheOthersInUse)
{
    const char* sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string content = ReadFile(sans);
    if (content.empty()) {
        GTEST_SKIP() << "DejaVu Sans is not installed";
    }
    FontHandle intact(Font::Open(sans, 0, 13));
    ASSERT_NE(intact, nullptr);
    const Glyph* expected = intact->GlyphFor('A');
    ASSERT_NE(expected, nullptr);
    ASSERT_NE(expected->coverage, nullptr);

    // Claim far more groups than the whole-Unicode map (format 12) has room for.
    auto read32 = [&content](size_t at) {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i) {
            value = value << 8 | static_cast<uint8_t>(content[at + i]);
        }
        return value;
    };
    size_t tables = static_cast<uint8_t>(content[4]) << 8 | static_cast<uint8_t>(content[5]);
    size_t cmap = 0;
    for (size_t i = 0; i < tables; ++i) {
        if (content.compare(12 + 16 * i, 4, "cmap") == 0) {
            cmap = read32(12 + 16 * i + 8);
        }
    }
    ASSERT_NE(cmap, 0u);
    size_t maps = static_cast<uint8_t>(content[cmap + 2]) << 8 | static_cast<uint8_t>(content[cmap + 3]);
    bool broken = false;
    for (size_t i = 0; i < maps; ++i) {
        size_t subtable = cmap + read32(cmap + 4 + 8 * i + 4);
        if (content.compare(cmap + 4 + 8 * i, 4, std::string("\0\3\0\12", 4)) == 0 && content[subtable + 1] == 12) {
            content.replace(subtable + 12, 4, std::string("\x7F\xFF\xFF\xFF", 4));
            broken = true;
        }
    }
    ASSERT_TRUE(broken) << "DejaVu Sans has a whole-Unicode map";
    // FreeType would make up a map from the glyphs' names instead: shift each name to the glyph
    // before, so that such a map finds the wrong glyphs.
    for (size_t i = 0; i < tables; ++i) {
        if (content.compare(12 + 16 * i, 4, "post") != 0) {
            continue;
        }
        size_t post = read32(12 + 16 * i + 8);
        ASSERT_EQ(read32(post), 0x00020000u) << "glyph names of their own";
        size_t glyphs = static_cast<uint8_t>(content[post + 32]) << 8 | static_cast<uint8_t>(content[post + 33]);
        std::string names = content.substr(post + 34, 2 * glyphs);
        content.replace(post + 34, 2 * glyphs, names.substr(2) + names.substr(0, 2));
    }
    TempDir dir;
    std::string path = dir.WriteFile("broken-map.ttf", content);

    FontHandle font(Font::Open(path.c_str(), 0, 13));
    ASSERT_NE(font, nullptr);
    const Glyph* glyph = font->GlyphFor('A');
    ASSERT_NE(glyph, nullptr);
    ASSERT_NE(glyph->coverage, nullptr) << "'A' is found through the basic-plane map";
    EXPECT_EQ(glyph->advance, expected->advance);
    EXPECT_EQ(glyph->width, expected->width);
    EXPECT_EQ(glyph->height, expected->height);
}

TEST(FaceFileTest, OnlyAReadableRegularFileWithBytesIsMapped)
{
    TempDir dir;
    std::string fifo = dir.path() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string paths[] = {dir.WriteFile("empty", ""), dir.path(), fifo, dir.path() + "/missing"};
    for (const std::string& path : paths) {
        FaceFile file = MapFaceFile(path.c_str());
        EXPECT_EQ(file.bytes, nullptr) << path;
        EXPECT_EQ(file.size, 0u) << path;
    }
}

} // namespace
} // namespace kivo::test
