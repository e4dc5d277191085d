// The Debian package of this build: its files unpacked into a temporary root (dpkg-deb -x), and the
// launcher started there on the headless display.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/launcher/LauncherRun.h"

namespace kivo::test {
namespace {

class PackageTest : public ::testing::Test {
protected:
    // One package and one unpacked tree for the tests of this process.
    static void SetUpTestSuite()
    {
        if (KIVO_SANITIZED) {
            // Stripped, a sanitized program loses the names its leak suppression matches, and its
            // sanitizer keeps the build's paths: packages are made from plain builds.
            why_ = "no package is made from a sanitizer build";
            return;
        }
        if (std::string(KIVO_DPKG_DEB).ends_with("NOTFOUND") ||
            std::string(KIVO_DPKG_SHLIBDEPS).ends_with("NOTFOUND")) {
            why_ = "dpkg-deb or dpkg-shlibdeps is not installed (package dpkg-dev)";
            return;
        }
        work_ = new TempDir();
        // Under the strictest umask a builder may have: the package must still be usable by all.
        made_ = RunProgram({"/bin/sh", "-c", "umask 077 && exec \"$@\"", "sh", KIVO_CPACK_COMMAND, "--config",
                            KIVO_BUILD_DIR "/CPackConfig.cmake", "-G", "DEB", "-B", work_->path()},
                           {"DESTDIR"}, 120000);
        for (const auto& entry : std::filesystem::directory_iterator(work_->path())) {
            if (entry.path().extension() == ".deb") {
                package_ = entry.path();
            }
        }
        if (!package_.empty()) {
            unpacked_ = RunProgram({KIVO_DPKG_DEB, "-x", package_, Tree()}, {}, 60000);
        }
    }
    static void TearDownTestSuite()
    {
        delete work_;
        work_ = nullptr;
    }

    void SetUp() override
    {
        if (!why_.empty()) {
            GTEST_SKIP() << why_;
        }
        ASSERT_EQ(made_.exitStatus, 0) << made_.output << made_.errors;
        ASSERT_FALSE(package_.empty()) << "cpack made no .deb: " << made_.output;
        ASSERT_EQ(unpacked_.exitStatus, 0) << unpacked_.errors;
    }

    static std::string Tree() { return work_->path() + "/tree"; }
    static const std::string& Package() { return package_; }

    LauncherRun run_;

private:
    static std::string why_;
    static TempDir* work_;
    static std::string package_;
    static ChildOutcome made_;
    static ChildOutcome unpacked_;
};

std::string PackageTest::why_;
TempDir* PackageTest::work_ = nullptr;
std::string PackageTest::package_;
ChildOutcome PackageTest::made_;
ChildOutcome PackageTest::unpacked_;

TEST_F(PackageTest, HoldsTheRootTheCommandAndWhatTheDesktopAndDistributionLookFor)
{
    for (const char* file : {"usr/bin/kivo-launcher", "usr/lib/kivo/root/APPS/LAUNCHER.EX2",
                             "usr/lib/kivo/root/APPS/KIVOFRMS/NOTES.APP/NOTES.EX2",
                             "usr/share/man/man1/kivo-launcher.1.gz", "usr/share/applications/kivo-launcher.desktop",
                             "usr/share/icons/hicolor/scalable/apps/kivo-launcher.svg",
                             "usr/share/icons/hicolor/48x48/apps/kivo-launcher.png",
                             "usr/share/doc/kivo-launcher/copyright", "usr/share/doc/kivo-launcher/changelog.gz",
                             "usr/share/doc/kivo-launcher/examples/kivo-launcher-autostart.desktop"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(Tree() + "/" + file)) << file;
    }
    // Nothing of the builder's machine is left in the programs: no build folder to fall back on.
    for (const char* program : {"usr/bin/kivo-launcher", "usr/lib/kivo/root/APPS/LAUNCHER.EX2"}) {
        EXPECT_EQ(ReadFile(Tree() + "/" + program).find(KIVO_BUILD_DIR), std::string::npos) << program;
    }
}

// The libraries the programs open when first needed are dependencies as much as those they link, which
// dpkg-shlibdeps finds by itself.
TEST_F(PackageTest, DependsOnTheLibrariesItOpensAsOnThoseItLinks)
{
    ChildOutcome fields = RunProgram({KIVO_DPKG_DEB, "--field", Package(), "Depends"}, {});
    ASSERT_EQ(fields.exitStatus, 0) << fields.errors;
    for (const char* library : {"libfreetype6 (>= 2.12)", "libpng16-16 (>= 1.6.2-1)", "libc6 ("}) {
        EXPECT_NE(fields.output.find(library), std::string::npos) << fields.output;
    }
    // The Wayland display's keymaps, where it is built.
    EXPECT_EQ(fields.output.find("libxkbcommon0 (>= 1.5.0)") != std::string::npos, KIVO_WAYLAND_BUILT) << fields.output;
}

// Folders and programs are 755 and other files 644 in the package, whatever the umask it was made under.
TEST_F(PackageTest, EveryUserCanReadWhatItInstalls)
{
    ChildOutcome listing = RunProgram({KIVO_DPKG_DEB, "--contents", Package()}, {});
    ASSERT_EQ(listing.exitStatus, 0) << listing.errors;
    EXPECT_NE(listing.output, "");
    for (size_t start = 0, end; (end = listing.output.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = listing.output.substr(start, end - start);
        std::string mode = line.substr(0, line.find(' '));
        EXPECT_TRUE(mode == "drwxr-xr-x" || mode == "-rwxr-xr-x" || mode == "-rw-r--r--" || mode == "lrwxrwxrwx") << line;
    }
}

// Unpacked anywhere, the command and the launcher itself (without the command, KIVO_ROOT unset) list
// the unpacked root: the mark shows it is that one and not the build's.
TEST_F(PackageTest, TheUnpackedLauncherListsTheUnpackedRoot)
{
    const std::string root = Tree() + "/usr/lib/kivo/root";
    std::filesystem::copy_file(KIVO_APPS_DIR "/HELLO.EX2", root + "/APPS/KIVOFRMS/MARK.EX2",
                               std::filesystem::copy_options::overwrite_existing);
    for (const std::string& program : {Tree() + "/usr/bin/kivo-launcher", root + "/APPS/LAUNCHER.EX2"}) {
        std::vector<std::string> environment = run_.Environment("");
        environment.push_back("KIVO_ROOT");
        ChildOutcome outcome = RunProgram({program}, environment);
        EXPECT_EQ(outcome.exitStatus, 0) << program << outcome.errors;
        EXPECT_EQ(outcome.output, "") << program;
        EXPECT_EQ(ButtonTexts(run_.ReadDump()),
                  (std::vector<std::string>{"CLOCK.ELF", "HELLO.EX2", "MARK.EX2", "NOTES.APP"}))
            << program << outcome.errors;
        std::filesystem::remove(run_.dumpPath());
    }
}

} // namespace
} // namespace kivo::test
