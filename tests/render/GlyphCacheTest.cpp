// The glyph cache behind Font: a face from the cache draws what FreeType draws, a change to anything
// that decides a pixel misses, and files that are broken or in the way are passed over.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "hosted/render/Canvas.h"
#include "hosted/render/Font.h"
#include "tests/support/TempDir.h"

namespace kivo::test {
namespace {

// Compares faces opened by Font::Open, which render, with those from Font::OpenCached, which
// answers null on a miss. The cache is steered into temporary folders through the environment. A
// test usually warms it by asking a cold face for glyphs and then saving, since only glyphs
// already asked for can be saved. It then changes the face, the cache file or the environment, and
// checks whether the next open hits or misses. Glyphs and metrics are turned into strings so that
// whole faces compare in one step.
const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
// Holds a repeat, a blank and a letter outside ASCII. The last code is a noncharacter, so the
// answer for a code no face is expected to draw is compared as well.
const std::vector<uint32_t> kLabel = {'H', 'E', 'L', 'L', 'O', '.', 'E', 'X', '2', ' ', 'g', 0xE9, 0x10FFFF};

// Sets the variable for the test's length and restores what was there.
class Variable {
public:
    Variable(const char* name, const char* value)
        : name_(name)
    {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        // Copied before the environment changes, which may invalidate the pointer from getenv.
        old_ = had_ ? old : "";
        // A null value means the variable is to be absent for the test's length.
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~Variable()
    {
        if (had_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    // Kept as a pointer, so the name must outlive this object; string literals do.
    const char* name_;
    bool had_ = false;
    std::string old_;
};

// What a glyph looks like, for comparing; "none" when there is none.
std::string Shape(const Glyph* glyph)
{
    if (glyph == nullptr) {
        return "none";
    }
    // A glyph 'A' with left 1, top 9, size 2x3 and advance 8 becomes "65 1 9 2x3 8:" followed by
    // its six coverage bytes.
    std::string shape = std::to_string(glyph->code) + " " + std::to_string(glyph->left) + " " +
                        std::to_string(glyph->top) + " " + std::to_string(glyph->width) + "x" +
                        std::to_string(glyph->height) + " " + std::to_string(glyph->advance) + ":";
    if (glyph->coverage != nullptr) {
        // The length is given because coverage may hold zero bytes, which would end a C string
        // early.
        shape.append(reinterpret_cast<const char*>(glyph->coverage.get()), static_cast<size_t>(glyph->width * glyph->height));
    }
    return shape;
}

std::string Metrics(const Font& font)
{
    return std::to_string(font.Ascender()) + " " + std::to_string(font.LineHeight()) + " " +
           std::to_string(font.ReachUp()) + " " + std::to_string(font.ReachDown()) + " " +
           std::to_string(font.MaxAdvance());
}

std::vector<std::string> Shapes(const Font& font, const std::vector<uint32_t>& codes)
{
    std::vector<std::string> shapes;
    for (uint32_t code : codes) {
        // Asking has a lasting effect: a glyph the face lacks is rendered and waits to be saved,
        // which Warm relies on.
        shapes.push_back(Shape(font.GlyphFor(code)));
    }
    return shapes;
}

class GlyphCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running.
        if (access(kSans, R_OK) != 0 || access(kMono, R_OK) != 0) {
            GTEST_SKIP() << "DejaVu Sans and Sans Mono are not installed";
        }
        face_ = faces_.path() + "/face.ttf";
        // A copy, so that tests can alter the face without touching the installed one.
        std::filesystem::copy_file(kSans, face_);
        // Only named here; the first save has to make the folder.
        folder_ = cache_.path() + "/kivo";
    }

    // A cold face that renders `codes` and saves them.
    void Warm(const std::string& face, int32_t height, const std::vector<uint32_t>& codes = kLabel)
    {
        FontHandle cold(Font::Open(face.c_str(), 0, height));
        // A failed assertion leaves Warm only, and the calling test goes on.
        ASSERT_NE(cold, nullptr);
        Shapes(*cold, codes);
        cold->SaveGlyphs();
        // Also holds in the tests where nothing can be written, so false here does not prove that
        // a file exists.
        EXPECT_FALSE(cold->HasUnsavedGlyphs());
    }

    // The one cache file's path; "" when there is none or more.
    std::string OnlyFile() const
    {
        std::vector<std::string> names;
        // Asked first because the iterator throws on a folder that does not exist.
        if (std::filesystem::is_directory(folder_)) {
            for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
                names.push_back(entry.path().string());
            }
        }
        // A leftover beside the cache file makes two names and so gives "", which lets callers
        // notice it.
        return names.size() == 1 ? names[0] : "";
    }

    TempDir cache_;
    TempDir faces_;
    // cache_ must be declared before this, as its path is used here. Members are destroyed in
    // reverse, so the variables are restored before the folders go.
    Variable xdg_{"XDG_CACHE_HOME", cache_.path().c_str()};
    // Unset, so that no test can fall back to the real user's cache.
    Variable home_{"HOME", nullptr};
    std::string face_;
    std::string folder_;
};

// Whole and fractional scales' heights, with two faces: the cached face is the cold one, glyph for glyph.
TEST_F(GlyphCacheTest, ACachedFaceDrawsWhatFreeTypeDraws)
{
    for (const char* face : {kSans, kMono}) {
        for (int32_t height : {13, 16, 20, 26}) {
            SCOPED_TRACE(std::string(face) + " at " + std::to_string(height));
            FontHandle cold(Font::Open(face, 0, height));
            ASSERT_NE(cold, nullptr);
            std::vector<std::string> coldShapes = Shapes(*cold, kLabel);
            // Rendering alone writes nothing. In later rounds files for other heights or the other
            // face exist, and they must not serve this one.
            EXPECT_EQ(Font::OpenCached(face, 0, height), nullptr) << "nothing is cached yet";
            cold->SaveGlyphs();
            FontHandle cached(Font::OpenCached(face, 0, height));
            ASSERT_NE(cached, nullptr);
            EXPECT_EQ(Metrics(*cached), Metrics(*cold));
            EXPECT_EQ(Shapes(*cached, kLabel), coldShapes);
            // Checked after the glyphs are asked for, since a glyph missing from the file would
            // only then become unsaved.
            EXPECT_FALSE(cached->HasUnsavedGlyphs()) << "everything came from the file";
        }
    }
}

// A glyph the file lacks is rendered, merged into the file, and found there by the next start.
TEST_F(GlyphCacheTest, WhatTheFileLacksIsRenderedAndAdded)
{
    // The file holds 'A' alone, so asking for 'W' below has to render.
    Warm(face_, 13, {'A'});
    FontHandle cached(Font::OpenCached(face_.c_str(), 0, 13));
    ASSERT_NE(cached, nullptr);
    FontHandle cold(Font::Open(face_.c_str(), 0, 13));
    ASSERT_NE(cold, nullptr);
    EXPECT_EQ(Shape(cached->GlyphFor('W')), Shape(cold->GlyphFor('W')));
    EXPECT_TRUE(cached->HasUnsavedGlyphs());
    cached->SaveGlyphs();
    FontHandle next(Font::OpenCached(face_.c_str(), 0, 13));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(Shapes(*next, {'A', 'W'}), Shapes(*cold, {'A', 'W'}));
    // Nothing unsaved after asking for both shows that the save added 'W' and kept 'A'.
    EXPECT_FALSE(next->HasUnsavedGlyphs());
}

// Any change to what decides a pixel misses, and the next save writes the file anew for it.
TEST_F(GlyphCacheTest, AChangedFaceOrSearchMissesAndIsWrittenAnew)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& face)> change;
        int32_t height;
    };
    const Case cases[] = {
        {"the face's time", [](const std::string& face) {
             // UTIME_OMIT leaves the access time as it is; only the modification time is set.
             struct timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 1}};
             ASSERT_EQ(utimensat(AT_FDCWD, face.c_str(), times, 0), 0);
         }, 13},
        {"the face's size alone", [](const std::string& face) {
             struct stat before;
             ASSERT_EQ(stat(face.c_str(), &before), 0);
             int fd = open(face.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(write(fd, "\0\0\0\0", 4), 4);
             close(fd);
             // The old modification time is put back after the append, so that it cannot be what
             // causes the miss.
             struct timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
             ASSERT_EQ(utimensat(AT_FDCWD, face.c_str(), times, 0), 0);
         }, 13},
        {"another face in its place", [](const std::string& face) {
             std::filesystem::copy_file(kMono, face, std::filesystem::copy_options::overwrite_existing);
         }, 13},
        {"another height", [](const std::string&) {}, 14},
        {"another library search", [](const std::string&) { setenv("LD_LIBRARY_PATH", "/nowhere", 1); }, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before warming. Its destructor also undoes the setenv of the last case, which
        // therefore restores nothing itself.
        Variable search("LD_LIBRARY_PATH", nullptr);
        // Undoes what the case before did to the face.
        std::filesystem::copy_file(kSans, face_, std::filesystem::copy_options::overwrite_existing);
        Warm(face_, 13);
        // A hit is needed first, or the miss after the change would prove nothing. The handle
        // releases the face at once.
        ASSERT_NE(FontHandle(Font::OpenCached(face_.c_str(), 0, 13)), nullptr);
        c.change(face_);
        EXPECT_EQ(FontHandle(Font::OpenCached(face_.c_str(), 0, c.height)), nullptr);
        Warm(face_, c.height);
        FontHandle again(Font::OpenCached(face_.c_str(), 0, c.height));
        ASSERT_NE(again, nullptr) << "written anew";
        FontHandle cold(Font::Open(face_.c_str(), 0, c.height));
        EXPECT_EQ(Shapes(*again, kLabel), Shapes(*cold, kLabel));
    }
}

// Broken files and things in the way are a miss, and a save then neither follows a link nor fails loud.
TEST_F(GlyphCacheTest, BrokenFilesAndThingsInTheWayAreMisses)
{
    TempDir elsewhere;
    struct Case {
        const char* name;
        std::function<void(const std::string& file)> spoil;
        // Whether the save after it writes a file that holds.
        bool saved;
    };
    std::string target = elsewhere.WriteFile("target", "kept");
    const Case cases[] = {
        {"torn", [](const std::string& file) { std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2); },
         true},
        {"altered", [](const std::string& file) {
             // One byte is overwritten and the size stays the same, so the damage shows only in
             // the contents.
             int fd = open(file.c_str(), O_WRONLY | O_CLOEXEC);
             ASSERT_EQ(pwrite(fd, "?", 1, 300), 1);
             close(fd);
         }, true},
        {"a link to a good file", [&elsewhere](const std::string& file) {
             // The moved file is still a good cache, so it is the link that has to be refused.
             std::string moved = elsewhere.path() + "/moved";
             std::filesystem::rename(file, moved);
             std::filesystem::create_symlink(moved, file);
         }, true},
        {"a folder", [](const std::string& file) {
             // A file cannot be renamed over a folder, so the save fails and the next open misses
             // as well.
             std::filesystem::remove(file);
             std::filesystem::create_directory(file);
         }, false},
        {"a pipe", [](const std::string& file) {
             // Opening a pipe for reading can wait for a writer that never comes, so a careless
             // open would hang here.
             std::filesystem::remove(file);
             ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
         }, true},
        {"a link where the new file goes", [&target](const std::string& file) {
             // The name a save in this process uses for its new file. The link is fresh, so the
             // save gives up; the emptied cache file then leaves nothing to hit.
             std::filesystem::create_symlink(target, file + "." + std::to_string(getpid()) + ".new");
             std::filesystem::resize_file(file, 0);
         }, false},
        {"an old link where the new file goes", [&target](const std::string& file) {
             std::string link = file + "." + std::to_string(getpid()) + ".new";
             std::filesystem::create_symlink(target, link);
             // Dated to 1970, and AT_SYMLINK_NOFOLLOW dates the link instead of its target. Unlike
             // a fresh link, an old one is cleared away and the save succeeds.
             struct timespec times[2] = {{1000, 0}, {1000, 0}};
             ASSERT_EQ(utimensat(AT_FDCWD, link.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
             std::filesystem::resize_file(file, 0);
         }, true},
        {"a new file a killed writer left", [](const std::string& file) {
             // Carries another process number, so this save does not reuse the name. It must still
             // be removed, or OnlyFile below would find two files.
             std::string left = file + ".1.new";
             std::filesystem::copy_file(file, left);
             struct timespec times[2] = {{1000, 0}, {1000, 0}};
             ASSERT_EQ(utimensat(AT_FDCWD, left.c_str(), times, 0), 0);
             std::filesystem::resize_file(file, 0);
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier cases leave folders, links or spare files behind, and OnlyFile needs exactly one
        // file to spoil.
        std::filesystem::remove_all(folder_);
        Warm(face_, 13);
        std::string file = OnlyFile();
        ASSERT_FALSE(file.empty());
        c.spoil(file);
        EXPECT_EQ(FontHandle(Font::OpenCached(face_.c_str(), 0, 13)), nullptr);
        Warm(face_, 13);
        EXPECT_EQ(FontHandle(Font::OpenCached(face_.c_str(), 0, 13)) != nullptr, c.saved);
        if (c.saved) {
            EXPECT_FALSE(OnlyFile().empty()) << "nothing is left beside the file";
        }
        // Checked after every case: a save that wrote through a planted link would have replaced
        // this text.
        EXPECT_EQ(ReadFile(target), "kept");
    }
}

// Without a usable folder, nothing is cached and nothing fails.
TEST_F(GlyphCacheTest, NoFolderNoCache)
{
    std::string plain = faces_.WriteFile("plain", "a file");
    struct Case {
        const char* name;
        const char* xdg;
        const char* home;
    };
    // Relative paths must be ignored: if one were used, the save would make a folder under the
    // working directory and the open would then hit.
    const Case cases[] = {
        {"XDG_CACHE_HOME a plain file", plain.c_str(), nullptr},
        {"a relative XDG_CACHE_HOME and no HOME", "cache", nullptr},
        {"neither", nullptr, nullptr},
        {"a relative HOME", nullptr, "home"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These override the fixture's variables until the end of the round.
        Variable xdg("XDG_CACHE_HOME", c.xdg);
        Variable home("HOME", c.home);
        Warm(face_, 13);
        EXPECT_EQ(FontHandle(Font::OpenCached(face_.c_str(), 0, 13)), nullptr);
    }
    EXPECT_EQ(ReadFile(plain), "a file");
}

// HOME's cache serves without XDG_CACHE_HOME, its folders made for the user alone; one that is
// someone else's is not written into.
TEST_F(GlyphCacheTest, HomeServesAndForeignFoldersAreLeftAlone)
{
    TempDir home;
    // Has to be unset, because the fixture points it at a folder of its own that would serve
    // before HOME.
    Variable xdg("XDG_CACHE_HOME", nullptr);
    Variable homeVariable("HOME", home.path().c_str());
    Warm(face_, 13);
    EXPECT_NE(FontHandle(Font::OpenCached(face_.c_str(), 0, 13)), nullptr);
    struct stat status;
    ASSERT_EQ(stat((home.path() + "/.cache/kivo").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    // The temporary home starts without .cache, so the save made both levels and both must be
    // closed to others.
    ASSERT_EQ(stat((home.path() + "/.cache").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // Comes after the checks any user can run, so those still count when the rest is skipped.
    if (geteuid() != 0) {
        GTEST_SKIP() << "giving the folder to someone else needs root";
    }
    std::filesystem::remove_all(home.path() + "/.cache/kivo");
    ASSERT_EQ(mkdir((home.path() + "/.cache/kivo").c_str(), 0700), 0);
    // Root can write into the folder whatever its mode, so only a check of the owner can keep the
    // save out.
    ASSERT_EQ(chown((home.path() + "/.cache/kivo").c_str(), 65534, 65534), 0);
    Warm(face_, 13);
    EXPECT_TRUE(std::filesystem::is_empty(home.path() + "/.cache/kivo"));
}

} // namespace
} // namespace kivo::test
