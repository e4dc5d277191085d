// The libraries a program's start loads, and the runs where one it opens later cannot be had.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/launcher/LauncherRun.h"
#include "tests/support/TempDir.h"

namespace kivo::test {
namespace {

// The shared libraries `program` names in its dynamic section.
std::vector<std::string> NeededLibraries(const std::string& program)
{
    ChildOutcome outcome = RunProgram({KIVO_READELF, "--dynamic", "--wide", program}, {});
    EXPECT_EQ(outcome.exitStatus, 0) << program << outcome.errors;
    std::vector<std::string> needed;
    std::istringstream lines(outcome.output);
    for (std::string line; std::getline(lines, line);) {
        size_t open = line.find("(NEEDED)") != std::string::npos ? line.find('[') : std::string::npos;
        size_t close = line.rfind(']');
        if (open != std::string::npos && close != std::string::npos && close > open) {
            needed.push_back(line.substr(open + 1, close - open - 1));
        }
    }
    return needed;
}

// FreeType (with the compression libraries it brings) and libpng are opened when the first text is
// drawn or the first PNG written, after the window is up; kivo-launcher, which starts the launcher,
// needs neither. The C++ runtime is linked in, and the programs' own code does without libm.
TEST(ProgramLibrariesTest, AStartLoadsNoLibraryItsWindowDoesNotNeed)
{
    std::vector<std::string> notAtStart = {"libfreetype.so", "libpng", "libz.so", "libbrotli"};
    // A sanitizer build's runtime needs the shared C++ runtime and libm; a static build's FreeType and
    // libpng need libm.
    if (!KIVO_SANITIZED) {
        notAtStart.push_back("libstdc++.so");
    }
    if (!KIVO_SANITIZED && !KIVO_STATIC_LIBRARIES) {
        notAtStart.push_back("libm.so");
    }
    const std::string apps = KIVO_APPS_DIR;
    for (const std::string& program : {LauncherPath(), apps + "/HELLO.EX2", apps + "/CLOCK.ELF",
                                       apps + "/NOTES.APP/NOTES.EX2", std::string(KIVO_COMMAND_PATH)}) {
        std::vector<std::string> needed = NeededLibraries(program);
        EXPECT_NE(std::find(needed.begin(), needed.end(), "libc.so.6"), needed.end()) << program;
        for (const std::string& library : needed) {
            for (const std::string& name : notAtStart) {
                EXPECT_FALSE(library.starts_with(name)) << program << " needs " << library;
            }
        }
    }
}

struct DisplayModule {
    const char* path;
    // The window system's library, which the module wraps.
    const char* wraps;
    // What it must not bring: what is opened later, and what nothing in it uses.
    std::vector<std::string> notNeeded;
};

// A display's module brings its window system's libraries alone: the Wayland keymap library is opened
// for the first keymap, after the first frame, and nothing in either rounds with libm.
TEST(ProgramLibrariesTest, TheDisplayModulesLoadNoLibraryTheFirstFrameDoesNotNeed)
{
    std::vector<DisplayModule> modules;
#ifdef KIVO_WAYLAND_MODULE
    modules.push_back({KIVO_WAYLAND_MODULE, "libwayland-client.so.0", {"libxkbcommon.so"}});
#endif
#ifdef KIVO_X11_MODULE
    modules.push_back({KIVO_X11_MODULE, "libX11.so.6", {}});
#endif
    if (modules.empty()) {
        GTEST_SKIP() << "this build has no display module";
    }
    for (DisplayModule& module : modules) {
        if (!KIVO_SANITIZED) {
            module.notNeeded.insert(module.notNeeded.end(), {"libstdc++.so", "libm.so"});
        }
        std::vector<std::string> needed = NeededLibraries(module.path);
        EXPECT_NE(std::find(needed.begin(), needed.end(), module.wraps), needed.end()) << module.path;
        for (const std::string& library : needed) {
            for (const std::string& name : module.notNeeded) {
                EXPECT_FALSE(library.starts_with(name)) << module.path << " needs " << library;
            }
        }
    }
}

struct BrokenLibrary {
    const char* name;
    // What stands in its place: a built library without its functions, or a file that is no library.
    bool standIn;
    // FreeType's loss costs the text, libpng's the screenshot (and the text: FreeType needs it).
    bool screenshotLost;
};

constexpr const char* kNoFont =
    "kivo: no usable font; text is not drawn (install DejaVu Sans or set KIVO_FONT to a font file)\n";

class ProgramLibrariesBrokenTest : public ::testing::TestWithParam<BrokenLibrary> {};

// A library that cannot be opened, or lacks a function, is a failure in the program's own line and
// status 1, not a crash and not a run that pretends to have drawn or written.
TEST_P(ProgramLibrariesBrokenTest, AFailureInItsOwnLine)
{
    if (KIVO_STATIC_LIBRARIES) {
        GTEST_SKIP() << "this build links FreeType and libpng in";
    }
    const BrokenLibrary& broken = GetParam();
    TempDir folder;
    std::string stands = folder.path() + "/" + broken.name;
    if (broken.standIn) {
        std::filesystem::copy_file(std::string(KIVO_STAND_INS_DIR) + "/" + broken.name, stands);
    } else {
        folder.WriteFile(broken.name, "no library\n");
    }
    LauncherRun run;
    run.AddProgram("ONE.EX2");
    const std::string screenshot = folder.path() + "/shot.png";
    std::vector<std::string> environment = run.Environment("");
    environment.push_back("LD_LIBRARY_PATH=" + folder.path());
    environment.push_back("KIVO_SCREENSHOT=" + screenshot);
    // A named face is not blamed for what the missing library cannot do.
    environment.push_back("KIVO_FONT=" + folder.WriteFile("named.ttf", "any face\n"));
    ChildOutcome outcome = RunProgram({LauncherPath()}, environment);
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.errors;
    EXPECT_EQ(outcome.output, "");
    std::string noScreenshot = "kivo: cannot write the screenshot \"" + screenshot + "\"\n";
    EXPECT_EQ(outcome.errors, std::string(kNoFont) + (broken.screenshotLost ? noScreenshot : ""));
    EXPECT_EQ(std::filesystem::exists(screenshot), !broken.screenshotLost);
    // The window and its button were there all the same.
    EXPECT_EQ(ButtonTexts(run.ReadDump()), std::vector<std::string>{"ONE.EX2"});
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramLibrariesBrokenTest,
                         ::testing::Values(BrokenLibrary{"libfreetype.so.6", false, false},
                                           BrokenLibrary{"libfreetype.so.6", true, false},
                                           BrokenLibrary{"libpng16.so.16", false, true},
                                           BrokenLibrary{"libpng16.so.16", true, true}));

} // namespace
} // namespace kivo::test
