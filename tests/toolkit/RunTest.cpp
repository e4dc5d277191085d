// Application's run frame: the stop signals, the settings taken from the environment, the display
// that is chosen, the default screen, and the files written when the loop ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "hosted/display/EventWait.h"
#include "platform/Application.h"
#include "platform/Screen.h"
#include "tests/support/TempDir.h"
#include "tests/toolkit/RunChild.h"

namespace kivo::test {
namespace {

using System::Kivo::Forms::Application;

// Runs the toolkit in child processes and compares what they print, what they report on standard
// error and how they exit. The separate process matters because the runs change the environment,
// catch signals and may end the process. Tests of a whole run describe it in a RunSetup and let
// RunForm show the three-button form; the others call Application or EventWait directly inside
// RunInChild. Files written at the loop's end are read back from a temporary folder.
TEST(RunTest, WithoutAScriptTheLoopWaitsUntilAStopSignal)
{
    struct Case {
        int signal;
        int delayMs;
    };
    // With a delay of 0 the signal may come before the loop has begun to wait, and with 150 it is
    // likely to find it waiting. Neither may be lost.
    for (Case c : {Case{SIGTERM, 0}, Case{SIGTERM, 150}, Case{SIGINT, 150}}) {
        RunSetup setup;
        setup.stopSignal = c.signal;
        setup.stopAfterMs = c.delayMs;
        // There is no script to end the loop, so a lost signal would leave it waiting until this
        // timeout.
        ChildOutcome outcome = RunForm(setup, 10000);
        EXPECT_FALSE(outcome.timedOut) << c.signal << " after " << c.delayMs;
        // No signal ended the child: it was caught, and the process left in the ordinary way.
        EXPECT_EQ(outcome.signal, 0) << c.signal << " after " << c.delayMs;
        EXPECT_EQ(outcome.exitStatus, 0) << c.signal << " after " << c.delayMs;
        EXPECT_EQ(outcome.output, "returned\n") << c.signal << " after " << c.delayMs;
    }
}

TEST(RunTest, AStopSignalIsTakenOnce)
{
    ChildOutcome outcome = RunInChild([] {
        EventWait wait;
        // This has to come before the kill, since the default action of SIGTERM would end the
        // child.
        wait.CatchStopSignals();
        kill(getpid(), SIGTERM);
        printf("%d", wait.TakeStop() ? 1 : 0);
        printf("%d\n", wait.TakeStop() ? 1 : 0);
    });
    // The first TakeStop reports the signal and uses it up; the second finds nothing, which gives
    // "1" and then "0".
    EXPECT_EQ(outcome.output, "10\n");
}

TEST(RunTest, InitializeTakesTheSettingsOutOfTheEnvironment)
{
    ChildOutcome outcome = RunInChild([] {
        Application::Dispose();
        setenv("KIVO_DISPLAY", "headless", 1);
        setenv("KIVO_EVENTS", "/tmp/events", 1);
        setenv("KIVO_SCREENSHOT", "/tmp/shot.png", 1);
        setenv("KIVO_DUMP", "/tmp/dump.txt", 1);
        setenv("DESKTOP_STARTUP_ID", "menu_TIME1", 1);
        setenv("XDG_ACTIVATION_TOKEN", "token", 1);
        Application::Initialize();
        // Puts "(none)" for a variable that is not set, so that a removed variable differs from an
        // empty one in the output.
        auto shown = [](const char* name) { return getenv(name) != nullptr ? getenv(name) : "(none)"; };
        // The desktop's startup is this program's to end, not its children's.
        printf("%s %s\n", shown("DESKTOP_STARTUP_ID"), shown("XDG_ACTIVATION_TOKEN"));
        printf("%s %s %s\n", shown("KIVO_EVENTS"), shown("KIVO_SCREENSHOT"), shown("KIVO_DUMP"));
        // Programs started from a headless toolkit get an empty script of their own.
        System::Kivo::Forms::GetDefaultScreen();
        printf("%s %s %s\n", shown("KIVO_EVENTS"), shown("KIVO_SCREENSHOT"), shown("KIVO_DUMP"));
        Application::Dispose();
    });
    // The second line shows that Initialize removes all three settings. Only after
    // GetDefaultScreen, in the third, does KIVO_EVENTS come back, now as /dev/null.
    EXPECT_EQ(outcome.output, "(none) (none)\n(none) (none) (none)\n/dev/null (none) (none)\n");
}

TEST(RunTest, DefaultScreenHasTheDisplaysSizeInToolkitPixelsAndAToolkitCounter)
{
    struct Case {
        const char* scale;
        const char* output;
        const char* errors;
    };
    // The size is divided by the scale and rounded down: at scale 2, 601 / 2 gives 300, and at
    // scale 4, 800 x 601 gives 200 x 150. A value above the range, below it or with a character
    // after the number is reported and leaves the scale at 1, as if unset.
    const Case cases[] = {
        {nullptr, "800 601 1 1\n", ""},
        {"1", "800 601 1 1\n", ""},
        // Device pixels that make no whole toolkit pixel are off the toolkit's screen.
        {"2", "400 300 1 1\n", ""},
        {"4", "200 150 1 1\n", ""},
        {"5", "800 601 1 1\n", "kivo: KIVO_SCALE=5 is no scale from 1 to 4; ignored\n"},
        {"0", "800 601 1 1\n", "kivo: KIVO_SCALE=0 is no scale from 1 to 4; ignored\n"},
        {"2x", "800 601 1 1\n", "kivo: KIVO_SCALE=2x is no scale from 1 to 4; ignored\n"},
    };
    for (const Case& c : cases) {
        ChildOutcome outcome = RunInChild([&] {
            Application::Dispose();
            setenv("KIVO_DISPLAY", "headless", 1);
            setenv("KIVO_SCREEN", "800x601", 1);
            if (c.scale != nullptr) {
                setenv("KIVO_SCALE", c.scale, 1);
            } else {
                // The child inherits the environment of the test run, which may hold a scale of
                // its own.
                unsetenv("KIVO_SCALE");
            }
            Application::Initialize();
            {
                // The inner block lets go of this pointer before Dispose runs.
                Pointer<System::Kivo::Forms::Screen> screen = System::Kivo::Forms::GetDefaultScreen();
                // The last two numbers describe the pointer, not the screen: whether it manages a
                // count, and that the count stands at 1 while only this pointer is held.
                printf("%d %d %d %d\n", screen->width, screen->height, screen.manage ? 1 : 0, *screen.refCount);
            }
            Application::Dispose();
        });
        // A null pointer cannot be printed as text, so the unset case gets a name for its
        // messages.
        const char* shown = c.scale != nullptr ? c.scale : "(unset)";
        EXPECT_EQ(outcome.output, c.output) << shown;
        EXPECT_EQ(outcome.errors, c.errors) << shown;
    }
}

TEST(RunTest, InitializeAndDisposeAloneOpenNoDisplay)
{
    ChildOutcome outcome = RunInChild([] {
        Application::Dispose();
        // A display that cannot be had would end the process if anything opened it.
        setenv("KIVO_DISPLAY", "x11", 1);
        // With x11 asked for and no DISPLAY set, there is no server to connect to.
        unsetenv("DISPLAY");
        Application::Initialize();
        Application::Dispose();
        printf("done\n");
    });
    EXPECT_EQ(outcome.exitStatus, 0);
    // The line is printed after both calls, so the child got past them without being ended.
    EXPECT_EQ(outcome.output, "done\n");
    EXPECT_EQ(outcome.errors, "");
}

TEST(RunTest, TheLoopsEndWritesTheScreenshotAndTheDump)
{
    TempDir folder;
    std::string shot = folder.path() + "/end.png";
    std::string dump = folder.path() + "/end.txt";
    RunSetup setup;
    // The click gives the run some output, and the end of the script ends the loop without a stop
    // signal.
    setup.script = "click A.EX2\n";
    setup.environment = {"KIVO_SCREENSHOT=" + shot, "KIVO_DUMP=" + dump, "KIVO_SCREEN=640x480"};
    ChildOutcome outcome = RunForm(setup);
    EXPECT_EQ(outcome.output, "click A.EX2\nreturned\n");
    EXPECT_EQ(outcome.errors, "");
    // These eight bytes are the signature that starts every PNG file; the picture itself is not
    // compared.
    EXPECT_EQ(ReadFile(shot).substr(0, 8), "\x89PNG\r\n\x1a\n");
    // The form's 100 50 comes from RunSetup's defaults. Its 132 x 84 is the client area of 128 x
    // 60 (three buttons of 20) with the frame added, 4 in width and 24 in height. The buttons'
    // places are relative to the client area, hence 0, 20 and 40.
    EXPECT_EQ(ReadFile(dump),
        "System.Kivo.Forms.Form \"Kivo Test\" 100 50 132 84 opacity=0.80\n"
        "  System.Kivo.Forms.Button \"A.EX2\" 0 0 128 20\n"
        "  System.Kivo.Forms.Button \"B.EX2\" 0 20 128 20\n"
        "  System.Kivo.Forms.Button \"C.EX2\" 0 40 128 20\n");
}

TEST(RunTest, EndFilesReplaceTheOldOnesWhole)
{
    TempDir folder;
    std::string shot = folder.WriteFile("end.png", "old picture");
    std::string dump = folder.WriteFile("end.txt", "old tree");
    // A reader that has the old files open goes on reading them, not a half-written new one.
    int oldShot = open(shot.c_str(), O_RDONLY | O_CLOEXEC);
    int oldDump = open(dump.c_str(), O_RDONLY | O_CLOEXEC);
    RunSetup setup;
    // The script writes the dump to the same name that KIVO_DUMP gives, so that file is replaced
    // twice in one run: once by the script and once at the end.
    setup.script = "dump " + dump + "\n";
    setup.environment = {"KIVO_SCREENSHOT=" + shot, "KIVO_DUMP=" + dump};
    ChildOutcome outcome = RunForm(setup);
    EXPECT_EQ(outcome.errors, "");
    // Filled with zeros and longer than the 11 bytes expected, so what is read ends as a string.
    char read[16] = {};
    EXPECT_EQ(pread(oldShot, read, sizeof read, 0), 11);
    EXPECT_STREQ(read, "old picture");
    // "old tree" has 8 bytes; a dump written into the open file itself would give more.
    EXPECT_EQ(pread(oldDump, read, sizeof read, 0), 8);
    close(oldShot);
    close(oldDump);
    EXPECT_EQ(ReadFile(shot).substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(ReadFile(dump).substr(0, 22), "System.Kivo.Forms.Form");
    // No temporary file is left behind.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        names.insert(entry.path().filename().string());
    }
    // Comparing the whole set makes a leftover file show up under whatever name it has.
    EXPECT_EQ(names, (std::set<std::string>{"end.png", "end.txt"}));
}

TEST(RunTest, EndFilesGoWhereAPlainCreateWould)
{
    struct Case {
        const char* what;
        // Links to make in the folder: name, then where it points.
        std::vector<std::pair<std::string, std::string>> links;
        // The name KIVO_DUMP gives, and the file that must hold the dump.
        std::string named;
        // Relative to the folder, like `named`. The two differ where a link leads to another name.
        std::string written;
    };
    // 255 bytes is the usual limit for one file name on Linux. A temporary name made by adding to
    // this one would be too long, so the write has to manage without that.
    const std::string longest(255, 'd');
    // Relative links are followed from the folder they lie in: in the second case end.txt leads to
    // middle, and middle to sub/target.txt. None of the targets exists before the run, so the
    // write has to create it at the end of the chain.
    const Case cases[] = {
        {"a dangling link", {{"end.txt", "target.txt"}}, "end.txt", "target.txt"},
        {"a chain of links to nothing", {{"end.txt", "middle"}, {"middle", "sub/target.txt"}}, "end.txt", "sub/target.txt"},
        {"the longest name", {}, longest, longest},
        {"a link to the longest name", {{"end.txt", longest}}, "end.txt", longest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        // The chain's last link points into this folder. Writing a file does not create missing
        // folders, so it has to be there first.
        folder.MakeDir("sub");
        for (const auto& [name, target] : c.links) {
            ASSERT_EQ(symlink(target.c_str(), (folder.path() + "/" + name).c_str()), 0);
        }
        RunSetup setup;
        // A script is needed for the run to end by itself; this one only waits and writes nothing.
        setup.script = "wait 1\n";
        setup.environment = {"KIVO_DUMP=" + folder.path() + "/" + c.named};
        ChildOutcome outcome = RunForm(setup);
        EXPECT_EQ(outcome.errors, "");
        // Read under the target's own name, so a dump that ended up elsewhere does not count.
        EXPECT_EQ(ReadFile(folder.path() + "/" + c.written).substr(0, 22), "System.Kivo.Forms.Form");
        for (const auto& [name, target] : c.links) {
            EXPECT_TRUE(std::filesystem::is_symlink(folder.path() + "/" + name)) << name << " is no longer a link";
        }
    }
}

TEST(RunTest, FilesThatCannotBeWrittenAreReported)
{
    RunSetup setup;
    // A folder is neither a file to replace nor one to write in place.
    setup.script = "screenshot /nonexistent/a.png\ndump /nonexistent/a.txt\ndump /tmp\n";
    // The dump is named first here, yet the expected messages have the screenshot first: their
    // order is that of the loop's end, not that of the settings.
    setup.environment = {"KIVO_DUMP=/nonexistent/b.txt", "KIVO_SCREENSHOT=/tmp"};
    ChildOutcome outcome = RunForm(setup);
    // The run goes on to its end, and fails there.
    EXPECT_EQ(outcome.output, "returned\n");
    EXPECT_EQ(outcome.exitStatus, 1);
    // The script's failures name their line and do not stop the lines after them. Those at the
    // loop's end have no line to name.
    EXPECT_EQ(outcome.errors,
        "kivo: event script line 1: cannot write the screenshot \"/nonexistent/a.png\"\n"
        "kivo: event script line 2: cannot write the dump \"/nonexistent/a.txt\"\n"
        "kivo: event script line 3: cannot write the dump \"/tmp\"\n"
        "kivo: cannot write the screenshot \"/tmp\"\n"
        "kivo: cannot write the dump \"/nonexistent/b.txt\"\n");
}

// A full file system: both files fail the run, the old ones stay as they were, no temporary file is
// left, and no library's own words reach the user.
TEST(RunTest, AFullFileSystemFailsTheRunAndKeepsTheOldFiles)
{
    // Checked before the child is started; the mount can still be refused to root, and that is
    // handled further down.
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a small file system needs root";
    }
    TempDir folder;
    const std::string shot = folder.path() + "/shot.png";
    const std::string dump = folder.path() + "/dump.txt";
    ChildOutcome outcome = RunInChild([&] {
        // The child takes a mount namespace of its own and makes its mounts private, so that the
        // small file system is not seen by the rest of the machine and goes away with the child.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", folder.path().c_str(), "tmpfs", 0, "size=256k") != 0) {
            // The child can only say so in its output; the skip has to come from the test itself,
            // in the parent.
            printf("no mount\n");
            return;
        }
        // Written after the mount, which hides what the folder held before, and ahead of the
        // filler, while there is still room.
        folder.WriteFile("shot.png", "old screenshot");
        folder.WriteFile("dump.txt", "old dump");
        int filler = open((folder.path() + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        const std::string block(4096, 'x');
        // Whole blocks are written until one fails, then single bytes take up any room smaller
        // than a block. With a little space left, a short file might still fit and the run would
        // not fail.
        while (filler >= 0 && write(filler, block.data(), block.size()) > 0) {
        }
        while (filler >= 0 && write(filler, block.data(), 1) > 0) {
        }
        close(filler);
        RunSetup setup;
        setup.script = "wait 1\n";
        setup.environment = {"KIVO_SCREENSHOT=" + shot, "KIVO_DUMP=" + dump};
        // The program runs in a child of this child and so sees the same mount. Its event script
        // lies in RunForm's own temporary folder, not on the full file system.
        ChildOutcome run = RunForm(setup);
        std::set<std::string> names;
        // Names and contents are gathered in here because the parent, outside this mount
        // namespace, cannot see the files.
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            names.insert(entry.path().filename().string());
        }
        printf("status %d\n%s", run.exitStatus, run.errors.c_str());
        printf("%s, %s\n", ReadFile(shot).c_str(), ReadFile(dump).c_str());
        for (const std::string& name : names) {
            printf("%s\n", name.c_str());
        }
    });
    if (outcome.output == "no mount\n") {
        GTEST_SKIP() << "no small file system can be mounted here";
    }
    // The set lists the names in alphabetical order. The filler is the only addition to the two
    // old files, so a temporary file left behind would be an extra line, and a library's own
    // message would show between the status and the old contents.
    EXPECT_EQ(outcome.output, "status 1\n"
                              "kivo: cannot write the screenshot \"" + shot + "\"\n"
                              "kivo: cannot write the dump \"" + dump + "\"\n"
                              "old screenshot, old dump\n"
                              "dump.txt\nfiller\nshot.png\n");
}

} // namespace
} // namespace kivo::test
