// The real launcher with a glyph cache: a warm start shows the cold start's frame without loading
// FreeType, and a cache that is broken, in the way or out of date changes nothing but speed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/launcher/LauncherRun.h"
#include "tests/support/TempDir.h"

namespace kivo::test {
namespace {

const char* const kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

void Overwrite(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class GlyphCacheRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        run_.AddProgram("HELLO.EX2");
        run_.AddProgram("NOTES.APP/NOTES.EX2");
        run_.AddProgram("CLOCK.ELF");
        folder_ = cache_.path() + "/kivo";
    }

    // A headless run with the cache in `cache` ("": none) and these settings; its screenshot's bytes.
    std::string Shot(const std::string& cache, const std::vector<std::string>& settings,
                     ChildOutcome* outcome = nullptr)
    {
        std::string shot = cache_.path() + "/shot.png";
        std::filesystem::remove(shot);
        std::vector<std::string> environment = run_.Environment("");
        environment.push_back("KIVO_SCREENSHOT=" + shot);
        environment.push_back(cache.empty() ? "XDG_CACHE_HOME" : "XDG_CACHE_HOME=" + cache);
        environment.insert(environment.end(), settings.begin(), settings.end());
        ChildOutcome ran = RunProgram({LauncherPath()}, environment);
        EXPECT_EQ(ran.exitStatus, 0) << ran.errors;
        EXPECT_EQ(ran.output, "");
        if (outcome != nullptr) {
            *outcome = ran;
        } else {
            EXPECT_EQ(ran.errors, "");
        }
        std::string bytes = ReadFile(shot);
        EXPECT_FALSE(bytes.empty());
        return bytes;
    }

    std::vector<std::string> Files() const
    {
        std::vector<std::string> files;
        if (std::filesystem::is_directory(folder_)) {
            for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
                files.push_back(entry.path().string());
            }
        }
        return files;
    }

    LauncherRun run_;
    TempDir cache_;
    std::string folder_;
};

// At scale 1 and 2, with the usual face and a named one, the warm start's frame is the cold one's,
// which is the frame of a run without any cache.
TEST_F(GlyphCacheRunTest, AWarmStartShowsTheColdStartsFrame)
{
    for (const char* scale : {"KIVO_SCALE=1", "KIVO_SCALE=2"}) {
        for (const std::string& font : {std::string("KIVO_FONT"), "KIVO_FONT=" + std::string(kMono)}) {
            SCOPED_TRACE(std::string(scale) + " " + font);
            std::filesystem::remove_all(folder_);
            std::string uncached = Shot("", {scale, font});
            std::string cold = Shot(cache_.path(), {scale, font});
            ASSERT_EQ(Files().size(), 1u) << "the cold start writes the cache";
            auto written = std::filesystem::last_write_time(Files()[0]);
            std::string warm = Shot(cache_.path(), {scale, font});
            EXPECT_TRUE(cold == uncached);
            EXPECT_TRUE(warm == cold);
            EXPECT_EQ(std::filesystem::last_write_time(Files()[0]), written) << "a warm start writes nothing";
        }
    }
}

// The dynamic loader's own account: a warm start never opens FreeType, a cold one does.
TEST_F(GlyphCacheRunTest, AWarmStartDoesNotLoadFreeType)
{
    Shot(cache_.path(), {});
    std::vector<std::string> environment = run_.Environment("");
    environment.push_back("XDG_CACHE_HOME=" + cache_.path());
    environment.push_back("LD_DEBUG=files");
    ChildOutcome outcome = RunProgram({LauncherPath()}, environment);
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.errors.find("libfreetype"), std::string::npos) << outcome.errors;
    std::filesystem::remove_all(folder_);
    outcome = RunProgram({LauncherPath()}, environment);
    EXPECT_NE(outcome.errors.find("libfreetype"), std::string::npos) << "the check sees FreeType where it loads";
}

// Whatever is in the cache's place, the frame is the one without a cache, the run succeeds and says
// nothing.
TEST_F(GlyphCacheRunTest, BrokenOrForeignCachesChangeNothingButSpeed)
{
    struct Case {
        const char* name;
        std::function<std::string(const std::string& file)> spoil;
    };
    const Case cases[] = {
        {"torn", [](const std::string& file) {
             std::filesystem::resize_file(file, 100);
             return std::string();
         }},
        {"altered", [](const std::string& file) {
             std::string bytes = ReadFile(file);
             bytes[bytes.size() / 2] ^= 0x40;
             Overwrite(file, bytes);
             return std::string();
         }},
        {"a huge count", [](const std::string& file) {
             std::string bytes = ReadFile(file);
             bytes.replace(28, 4, "\xFF\xFF\xFF\x7F");
             Overwrite(file, bytes);
             return std::string();
         }},
        {"a link in its place", [](const std::string& file) {
             std::filesystem::rename(file, file + ".elsewhere");
             std::filesystem::create_symlink(file + ".elsewhere", file);
             return std::string();
         }},
        {"XDG_CACHE_HOME a plain file", [](const std::string& file) {
             std::string plain = std::filesystem::path(file).parent_path().parent_path().string() + "/plain";
             Overwrite(plain, "plain");
             return plain;
         }},
        {"a folder of someone else's", [](const std::string& file) {
             std::filesystem::path folder = std::filesystem::path(file).parent_path();
             std::filesystem::remove_all(folder);
             std::filesystem::create_directory(folder);
             return chown(folder.c_str(), 65534, 65534) == 0 ? std::string() : std::string("skip");
         }},
    };
    std::string uncached = Shot("", {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder_);
        Shot(cache_.path(), {});
        ASSERT_EQ(Files().size(), 1u);
        std::string other = c.spoil(Files()[0]);
        if (other == "skip") {
            continue;
        }
        std::string cache = other.empty() ? cache_.path() : other;
        EXPECT_TRUE(Shot(cache, {}) == uncached);
        EXPECT_TRUE(Shot(cache, {}) == uncached) << "and again, after whatever the run before wrote";
    }
}

// FreeType gone or broken after the cache was written: the cache misses, and the run says there is no
// usable font as it would without one.
TEST_F(GlyphCacheRunTest, WithoutFreeTypeTheCacheMisses)
{
    if (KIVO_STATIC_LIBRARIES) {
        GTEST_SKIP() << "this build links FreeType in";
    }
    TempDir libraries;
    Shot(cache_.path(), {});
    ASSERT_EQ(Files().size(), 1u);
    std::filesystem::copy_file(std::string(KIVO_STAND_INS_DIR) + "/libfreetype.so.6",
                               libraries.path() + "/libfreetype.so.6");
    std::vector<std::string> environment = run_.Environment("");
    environment.push_back("XDG_CACHE_HOME=" + cache_.path());
    environment.push_back("LD_LIBRARY_PATH=" + libraries.path());
    ChildOutcome outcome = RunProgram({LauncherPath()}, environment);
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.errors,
              "kivo: no usable font; text is not drawn (install DejaVu Sans or set KIVO_FONT to a font file)\n");
}

} // namespace
} // namespace kivo::test
