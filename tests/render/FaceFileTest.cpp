// Font files as handed to FreeType: mapped privately, the unread tables renamed in the mapping only.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hosted/render/FaceFile.h"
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

TEST(FaceFileTest, KerningAndNamesAreHiddenInTheMappingAndTheFileStaysAsItWas)
{
    TempDir dir;
    std::string content = Directory({"head", "kern", "name", "glyf", "kerx"}, 5);
    std::string path = dir.WriteFile("face.ttf", content);
    FaceFile file = MapFaceFile(path.c_str());
    ASSERT_NE(file.bytes, nullptr);
    ASSERT_EQ(file.size, content.size());
    HideUnreadTables(file, 0);
    EXPECT_EQ(TagsOf(file, 0, 5), (std::vector<std::string>{"head", "~ern", "~ame", "glyf", "kerx"}));
    UnmapFaceFile(file);
    EXPECT_EQ(ReadFile(path), content);
}

TEST(FaceFileTest, OnlyTheChosenFaceOfACollectionAndOnlyWhatTheFileHoldsIsTouched)
{
    TempDir dir;
    std::string first = Directory({"kern", "name"}, 2);
    // Claims more tables than the file has room for.
    std::string second = Directory({"name", "kern"}, 40);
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
        {0, {"~ern", "~ame"}, {"name", "kern"}},
        {1, {"kern", "name"}, {"~ame", "~ern"}},
        // An instance of the second face shares its directory.
        {1 | (3 << 16), {"kern", "name"}, {"~ame", "~ern"}},
        {2, {"kern", "name"}, {"name", "kern"}},
        {-1, {"kern", "name"}, {"name", "kern"}},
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
