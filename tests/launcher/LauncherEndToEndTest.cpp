// The real LAUNCHER.EX2 on a temporary Kivo root, on the headless display.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "hosted/toolkit/FrameMetrics.h"
#include "tests/support/TestName.h"
#include "tests/launcher/LauncherRun.h"

namespace kivo::test {
namespace {

constexpr int buttonWidth = 128;
constexpr int buttonHeight = 20;

// The frame around the client area, measured on a window without buttons.
WindowDump EmptyWindow()
{
    LauncherRun run;
    run.Run("");
    return run.ReadDump();
}

TEST(LauncherWindowTest, TitleOpacitySizePlaceAndButtonsInOrder)
{
    LauncherRun run;
    run.AddProgram("SHELL.EX2");
    run.AddFile("README.TXT");
    run.AddProgram("EDITOR.ELF");
    run.AddProgram("PAINT.APP/PAINT.EX2");

    ChildOutcome outcome = run.Run("");
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.errors;

    WindowDump dump = run.ReadDump();
    WindowDump empty = EmptyWindow();
    ASSERT_TRUE(dump.found);
    ASSERT_TRUE(empty.found);
    EXPECT_EQ(dump.title, "Kivo Launcher");
    EXPECT_EQ(dump.opacity, "0.80");
    // The outer size is the client size plus the same frame an empty window has.
    EXPECT_EQ(dump.width, empty.width);
    EXPECT_GE(dump.width, buttonWidth);
    EXPECT_EQ(dump.height - empty.height, 3 * buttonHeight);
    EXPECT_EQ(dump.x, LauncherRun::screenWidth - dump.width);
    EXPECT_EQ(dump.y, 0);

    // The folder lists by name; the README gets no button.
    const char* expected[] = {"EDITOR.ELF", "PAINT.APP", "SHELL.EX2"};
    ASSERT_EQ(dump.buttons.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dump.buttons[i].text, expected[i]);
        EXPECT_EQ(dump.buttons[i].x, 0);
        EXPECT_EQ(dump.buttons[i].y, buttonHeight * i);
        EXPECT_EQ(dump.buttons[i].width, buttonWidth);
        EXPECT_EQ(dump.buttons[i].height, buttonHeight);
    }
}

// The headless display's frame is known, so the client size and the place are pinned here too, not
// only where an X server or a compositor runs.
TEST(LauncherWindowTest, ClientIs128WideAnd20PerEntryInTheTopRightCorner)
{
    struct Case {
        int entries;
        int screenWidth;
    };
    for (Case c : {Case{0, 800}, Case{1, 800}, Case{3, 1024}, Case{7, 640}}) {
        SCOPED_TRACE(std::to_string(c.entries) + " entries on a screen " + std::to_string(c.screenWidth) + " wide");
        LauncherRun run;
        for (int i = 0; i < c.entries; ++i) {
            run.AddProgram("P" + std::to_string(i) + ".EX2");
        }
        std::vector<std::string> environment = run.Environment("");
        environment.push_back("KIVO_SCREEN=" + std::to_string(c.screenWidth) + "x600");
        ASSERT_EQ(RunProgram({LauncherPath()}, environment).exitStatus, 0);
        WindowDump dump = run.ReadDump();
        ASSERT_TRUE(dump.found);
        EXPECT_EQ(dump.width - 2 * kBorderWidth, buttonWidth);
        EXPECT_EQ(dump.height - kTitleBarHeight - 2 * kBorderWidth, buttonHeight * c.entries);
        EXPECT_EQ(dump.x + dump.width, c.screenWidth);
        EXPECT_EQ(dump.y, 0);
    }
}

TEST(LauncherWindowTest, EmptyCatalogueStillGivesTheWindow)
{
    LauncherRun run;
    run.AddFile("NOTES.TXT");
    ChildOutcome outcome = run.Run("");
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.errors;
    WindowDump dump = run.ReadDump();
    ASSERT_TRUE(dump.found);
    EXPECT_EQ(dump.title, "Kivo Launcher");
    EXPECT_TRUE(dump.buttons.empty());
    EXPECT_EQ(dump.x, LauncherRun::screenWidth - dump.width);
    EXPECT_EQ(dump.y, 0);
}

TEST(LauncherWindowTest, ArgumentsChangeNothing)
{
    LauncherRun run;
    run.AddProgram("ONE.EX2");
    ASSERT_EQ(run.Run("", {"--help", "-x", ""}).exitStatus, 0);
    WindowDump withArguments = run.ReadDump();
    ASSERT_EQ(run.Run("").exitStatus, 0);
    WindowDump without = run.ReadDump();
    ASSERT_EQ(withArguments.buttons.size(), 1u);
    EXPECT_EQ(withArguments.width, without.width);
    EXPECT_EQ(withArguments.height, without.height);
    EXPECT_EQ(withArguments.buttons[0].text, without.buttons[0].text);
}

TEST(LauncherWindowTest, UnreadableFolderGivesNoWindowNoLineAndStatusZero)
{
    LauncherRun run;
    run.RemoveApplicationFolder();
    ChildOutcome outcome = run.Run("");
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.errors;
    EXPECT_FALSE(std::filesystem::exists(run.dumpPath()));
}

// A root that cannot hold the application folder is said in one line; the run ends as it does for
// an unreadable folder.
TEST(LauncherRootTest, AnUnusableRootIsSaidInOneLine)
{
    LauncherRun run;
    const std::string missing = run.root() + "/missing";
    const std::string file = run.root() + "/file";
    const std::string bare = run.root() + "/bare";
    const std::string withoutFolder = run.root() + "/without-folder";
    std::ofstream(file) << "no folder\n";
    std::filesystem::create_directories(bare);
    std::filesystem::create_directories(withoutFolder + "/APPS");
    struct Case {
        std::string root;
        std::string line;
    };
    const Case cases[] = {
        {missing, "kivo: the Kivo root \"" + missing + "\" does not exist\n"},
        {missing + "/below", "kivo: the Kivo root \"" + missing + "/below\" does not exist\n"},
        {file, "kivo: the Kivo root \"" + file + "\" is no folder\n"},
        {bare, "kivo: the Kivo root \"" + bare + "\" has no APPS folder\n"},
        {withoutFolder, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> environment = run.Environment("");
        environment.push_back("KIVO_ROOT=" + c.root);
        ChildOutcome outcome = RunProgram({LauncherPath()}, environment);
        EXPECT_EQ(outcome.errors, c.line) << c.root;
        EXPECT_EQ(outcome.output, "") << c.root;
        EXPECT_EQ(outcome.exitStatus, 0) << c.root;
        EXPECT_FALSE(std::filesystem::exists(run.dumpPath())) << c.root;
    }
}

// Without KIVO_ROOT the launcher lists the root it lies in, wherever that tree was put; outside any
// root it says so.
TEST(LauncherRootTest, WithoutTheSettingTheLauncherListsTheRootItLiesIn)
{
    LauncherRun run;
    run.AddProgram("OWN.EX2");
    const std::string moved = run.root() + "/APPS/LAUNCHER.EX2";
    std::filesystem::copy_file(LauncherPath(), moved);
    std::vector<std::string> environment = run.Environment("");
    environment.push_back("KIVO_ROOT");
    ChildOutcome outcome = RunProgram({moved}, environment);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.errors;
    WindowDump dump = run.ReadDump();
    ASSERT_EQ(dump.buttons.size(), 1u) << outcome.errors;
    EXPECT_EQ(dump.buttons[0].text, "OWN.EX2");

    const std::string astray = run.root() + "/LAUNCHER.EX2";
    if (astray.find("/APPS/") != std::string::npos) {
        GTEST_SKIP() << "the temporary folder " << run.root() << " lies in a folder named APPS";
    }
    std::filesystem::copy_file(LauncherPath(), astray);
    std::filesystem::remove(run.dumpPath());
    outcome = RunProgram({astray}, environment);
    EXPECT_EQ(outcome.errors, "kivo: no Kivo root: KIVO_ROOT is not set and no folder named APPS holds this program\n");
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_FALSE(std::filesystem::exists(run.dumpPath()));
}

#if !KIVO_SANITIZED
// Address-space limits from below the launcher's first window up to room for it: each run ends with a
// failed listing (no window, no line, status 0), one out-of-memory line of the core types with status
// 1, a window without text and the line that says so with status 1, or the window; never by a signal. The sanitizers' allocator would end it at once, so only the
// hosted heap is tried.
TEST(LauncherMemoryTest, RunningOutOfMemoryNeverAbortsTheLauncher)
{
    LauncherRun run;
    for (int i = 0; i < 10000; ++i) {
        run.AddFile("PROGRAM-WITH-A-RATHER-LONG-NAME-" + std::to_string(i) + ".EX2");
    }
    const std::set<std::string> lines = {"ERROR: [Array] out of memory\n", "ERROR: [Pointer] null reference exception\n"};
    int shortOfMemory = 0;
    bool lastHadWindow = false;
    for (int mib = 16; mib <= 64; ++mib) {
        SCOPED_TRACE(std::to_string(mib) + " MiB");
        std::filesystem::remove(run.dumpPath());
        std::string limited = "ulimit -v " + std::to_string(mib * 1024) + "; exec \"$0\"";
        ChildOutcome outcome = RunProgram({"/bin/sh", "-c", limited, LauncherPath()}, run.Environment(""));
        // Too little even to load the program and its libraries.
        if (outcome.exitStatus == 127 && outcome.errors.find("error while loading shared libraries") != std::string::npos) {
            continue;
        }
        EXPECT_EQ(outcome.signal, 0) << outcome.errors;
        lastHadWindow = std::filesystem::exists(run.dumpPath());
        if (outcome.exitStatus == 1) {
            bool noFont = outcome.output.empty() && outcome.errors.find("kivo: no usable font;") != std::string::npos;
            EXPECT_TRUE(lines.count(outcome.output) == 1 || noFont) << outcome.output << outcome.errors;
            ++shortOfMemory;
        } else {
            EXPECT_EQ(outcome.exitStatus, 0) << outcome.errors;
            EXPECT_EQ(outcome.output, "");
            shortOfMemory += lastHadWindow ? 0 : 1;
        }
    }
    EXPECT_GT(shortOfMemory, 0) << "no limit was tight enough";
    EXPECT_TRUE(lastHadWindow) << "no limit left room for the window";
}

// Descriptors from the fewest the program loads with up to enough: what cannot be had (the font, the
// script) is said in lines of ours and fails the run, until the run is a normal one. The sanitizers
// need descriptors of their own.
TEST(LauncherDescriptorTest, TooFewDescriptorsFailTheRunInLinesOfOurs)
{
    LauncherRun run;
    run.AddProgram("ONE.EX2");
    std::vector<std::string> environment = run.Environment("");
    environment.push_back("KIVO_EVENTS=/dev/null");
    environment.push_back("KIVO_DUMP");
    int failed = 0;
    bool enough = false;
    for (int descriptors = 3; descriptors <= 40 && !enough; ++descriptors) {
        SCOPED_TRACE(std::to_string(descriptors) + " descriptors");
        ChildOutcome outcome =
            RunProgram({"/usr/bin/prlimit", "--nofile=" + std::to_string(descriptors), LauncherPath()}, environment);
        // Too few even to load the program and its libraries: that is not ours.
        if (outcome.exitStatus == 127 && failed == 0) {
            continue;
        }
        enough = outcome.errors.empty();
        failed += enough ? 0 : 1;
        EXPECT_EQ(outcome.exitStatus, enough ? 0 : 1) << outcome.errors;
        for (size_t start = 0; start < outcome.errors.size(); start = outcome.errors.find('\n', start) + 1) {
            EXPECT_EQ(outcome.errors.compare(start, 6, "kivo: "), 0) << outcome.errors;
        }
        EXPECT_EQ(outcome.output, "");
    }
    EXPECT_GT(failed, 0) << "no limit was tight enough";
    EXPECT_TRUE(enough) << "no run had descriptors enough";
}
#endif

// Under the leak checker too: the ring that keeps a window alive is suppressed in the programs.
TEST(DemoProgramTest, EachEndsCleanly)
{
    for (const char* program : {"HELLO.EX2", "CLOCK.ELF", "NOTES.APP/NOTES.EX2"}) {
        SCOPED_TRACE(program);
        ChildOutcome outcome = RunProgram({std::string(KIVO_APPS_DIR) + "/" + program},
                                          {"KIVO_DISPLAY=headless", "KIVO_EVENTS=/dev/null", "LSAN_OPTIONS", "DISPLAY"});
        EXPECT_EQ(outcome.exitStatus, 0) << outcome.errors;
        EXPECT_EQ(outcome.errors, "");
    }
}

class StopSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(StopSignalTest, EndsTheLoopWithStatusZeroAndWritesTheEndFiles)
{
    LauncherRun run;
    run.AddProgram("ONE.EX2");
    ChildProcess launcher({LauncherPath()}, run.Environment("dump " + run.dumpPath() + "\nwait 60000\n"));
    ASSERT_TRUE(WaitForFile(run.dumpPath())) << "the window never came up";
    // The script's dump goes; the one at the loop's end must come back.
    std::filesystem::remove(run.dumpPath());
    launcher.Signal(GetParam());
    ChildOutcome outcome = launcher.Wait(10000);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.errors;
    EXPECT_EQ(outcome.output, "");
    EXPECT_TRUE(run.ReadDump().found);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& param) { return TestName(sigabbrev_np(param.param)); });

// As under nohup, or SIGINT in a shell's background job: a signal ignored at the start stays ignored
// once the window is up, and the other two still end the loop.
TEST_P(StopSignalTest, OneIgnoredAtTheStartStaysIgnored)
{
    int ignored = GetParam();
    int other = ignored == SIGTERM ? SIGINT : SIGTERM;
    LauncherRun run;
    run.AddProgram("ONE.EX2");
    std::string trap = std::string("trap '' ") + sigabbrev_np(ignored) + "; exec \"$0\"";
    ChildProcess launcher({"/bin/sh", "-c", trap, LauncherPath()},
                          run.Environment("dump " + run.dumpPath() + "\nwait 60000\n"));
    ASSERT_TRUE(WaitForFile(run.dumpPath())) << "the window never came up";
    std::filesystem::remove(run.dumpPath());
    launcher.Signal(ignored);
    EXPECT_FALSE(WaitForFile(run.dumpPath(), 300)) << "the ignored signal ended the loop";
    launcher.Signal(other);
    ChildOutcome outcome = launcher.Wait(10000);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.errors;
    EXPECT_TRUE(run.ReadDump().found);
}

// The desktop's startup is the launcher's own to end: a program started from it gets neither of the
// variables that name it, and so cannot end it early or claim it.
TEST(LaunchEnvironmentTest, AStartedProgramGetsNoStartupOfTheDesktop)
{
    LauncherRun run;
    std::string program = run.apps() + "/ENV.EX2";
    std::ofstream(program) << "#!/bin/sh\necho \"${DESKTOP_STARTUP_ID-none} ${XDG_ACTIVATION_TOKEN-none}\" > \"$0.out\"\n"
                              "mv \"$0.out\" \"$0.ran\"\n";
    std::filesystem::permissions(program, std::filesystem::perms(0755));
    std::vector<std::string> environment = run.Environment("click ENV.EX2\n");
    environment.push_back("DESKTOP_STARTUP_ID=menu_TIME1");
    environment.push_back("XDG_ACTIVATION_TOKEN=token");
    ChildOutcome outcome = RunProgram({LauncherPath()}, environment);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.errors;
    ASSERT_TRUE(WaitForFile(program + ".ran")) << "ENV.EX2 did not run";
    EXPECT_EQ(ReadFile(program + ".ran"), "none none\n");
}

struct LaunchCase {
    const char* what;
    // Programs of the folder; the first one's button is clicked.
    std::vector<std::string> programs;
    std::string clicked;
    // The program that must have run, and one that must not have.
    std::string started;
    std::string notStarted;
};

class LaunchOnClickTest : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(LaunchOnClickTest, ClickStartsTheNamedProgram)
{
    const LaunchCase& c = GetParam();
    LauncherRun run;
    for (const std::string& program : c.programs) {
        run.AddProgram(program);
    }
    ChildOutcome outcome = run.Run("click " + c.clicked + "\n");
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.errors;
    EXPECT_EQ(outcome.output, "");
    std::string ran = run.apps() + "/" + c.started + ".ran";
    ASSERT_TRUE(WaitForFile(ran)) << c.started << " did not run";
    // Time for a second start that must not come, or a start of the wrong program.
    usleep(200000);
    EXPECT_EQ(ReadFile(ran), "started\n") << "one press, one start";
    if (!c.notStarted.empty()) {
        EXPECT_FALSE(std::filesystem::exists(run.apps() + "/" + c.notStarted + ".ran"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, LaunchOnClickTest,
    ::testing::Values(LaunchCase{"plain", {"HELLO.EX2", "OTHER.ELF"}, "HELLO.EX2", "HELLO.EX2", "OTHER.ELF"},
                      LaunchCase{"bundle", {"PAINT.APP/PAINT.EX2"}, "PAINT.APP", "PAINT.APP/PAINT.EX2", ""},
                      // A name with bytes above 127 gets the button of its ASCII alias, which starts it;
                      // its '?' twin is a program of its own.
                      LaunchCase{"wide codes", {"CAF\xC3\x89.EX2", "CAF?.EX2"}, "CAF~1.EX2", "CAF\xC3\x89.EX2", "CAF?.EX2"},
                      LaunchCase{"the '?' twin", {"CAF\xC3\x89.EX2", "CAF?.EX2"}, "CAF?.EX2", "CAF?.EX2", "CAF\xC3\x89.EX2"},
                      LaunchCase{"wide-coded bundle", {"N\xC3\x96TES.APP/N\xC3\x96TES.EX2"}, "NTES~1.APP",
                                 "N\xC3\x96TES.APP/N\xC3\x96TES.EX2", ""},
                      // Names a listing entry cannot hold get buttons of their aliases.
                      LaunchCase{"25-byte program", {"TEXTEDITOR-NIGHTLY-BL.EX2", "TEXTEDITOR-STABLE.EX2"}, "TEXTED~1.EX2",
                                 "TEXTEDITOR-NIGHTLY-BL.EX2", "TEXTEDITOR-STABLE.EX2"},
                      LaunchCase{"30-byte bundle", {"NOTES-FOR-THE-LONG-WEEKEND.APP/NOTES-FOR-THE-LONG-WEEKEND.EX2"},
                                 "NOTES-~1.APP", "NOTES-FOR-THE-LONG-WEEKEND.APP/NOTES-FOR-THE-LONG-WEEKEND.EX2", ""},
                      LaunchCase{"shell characters", {"A;B $(x) 'q'.EX2"}, "A;B $(x) 'q'.EX2", "A;B $(x) 'q'.EX2", ""}),
    [](const ::testing::TestParamInfo<LaunchCase>& param) { return TestName(param.param.what); });

} // namespace
} // namespace kivo::test
