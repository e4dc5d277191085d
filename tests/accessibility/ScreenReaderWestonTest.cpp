// The screen reader on a compositor without layers (a private headless weston): the compositor places
// the window and keeps the place to itself, so the frame stands at 0, 0 and every button's extents on
// the screen are its extents in the window, not the place the launcher asked for.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/accessibility/ScreenReaderTools.h"
#include "tests/launcher/LauncherRun.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/wayland/SwayCompositor.h"
#include "tests/wayland/UserCompositor.h"

namespace kivo::test {
namespace {

// The words of the report's lines that start with `kind`.
std::vector<std::vector<std::string>> Reported(const std::string& report, const std::string& kind)
{
    std::vector<std::vector<std::string>> found;
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> split;
        for (std::string word; words >> word;) {
            split.push_back(word);
        }
        if (!split.empty() && split[0] == kind) {
            found.push_back(split);
        }
    }
    return found;
}

TEST(ScreenReaderWestonTest, ExtentsOfAWindowTheCompositorPlacesAreInTheWindow)
{
    std::string missing = MissingScreenReaderTools();
    if (!missing.empty()) {
        GTEST_SKIP() << "no accessibility bus to test on: " << missing;
    }
    missing = UserCompositor::Missing({"weston"});
    if (!missing.empty()) {
        GTEST_SKIP() << missing << ": a compositor without layers not tried";
    }
    UserCompositor weston;
    ASSERT_TRUE(weston.Prepare()) << weston.Error();
    ASSERT_TRUE(weston.Launch({FindProgram("weston"), "--backend=headless-backend.so", "--use-pixman", "--socket=kivo",
                                  "--width=1024", "--height=768", "--idle-time=0"},
        {}));
    if (!weston.WaitForSocket("kivo", 10000)) {
        GTEST_SKIP() << "weston does not start here: " << weston.Error().substr(0, weston.Error().find('\n', 40));
    }
    LauncherRun run;
    run.AddProgram("HELLO.EX2");
    run.AddProgram("NOTES.EX2");
    std::vector<std::string> environment = run.Environment("");
    for (const std::string& change : {std::string("KIVO_EVENTS"), std::string("KIVO_DISPLAY=wayland"),
             std::string("AT_SPI_BUS_ADDRESS"), std::string("DBUS_SESSION_BUS_ADDRESS")}) {
        environment.push_back(change);
    }
    for (const std::string& change : weston.Environment()) {
        environment.push_back(change);
    }
    ChildOutcome outcome = RunProgram(
        {"/usr/bin/dbus-run-session", "--", kPython, KIVO_SCREEN_READER_CLIENT, LauncherPath(), "-", "IsEnabled"}, environment,
        90000);
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.output << outcome.errors;
    const std::string& report = outcome.output;
    // frame NAME ROLE INDEX PARENT X Y WIDTH HEIGHT; the name is one word here only in quotes, so
    // the place counts from the end.
    std::vector<std::vector<std::string>> frames = Reported(report, "frame");
    ASSERT_EQ(frames.size(), 1u) << report;
    const std::vector<std::string>& frame = frames[0];
    EXPECT_EQ(std::vector<std::string>(frame.end() - 4, frame.end() - 2), (std::vector<std::string>{"0", "0"})) << report;
    // button NAME ROLE INDEX PARENT X Y WIDTH HEIGHT INSIDE-X INSIDE-Y SHOWING FOCUSABLE FOCUSED
    std::vector<std::vector<std::string>> buttons = Reported(report, "button");
    ASSERT_EQ(buttons.size(), 2u) << report;
    for (const std::vector<std::string>& button : buttons) {
        ASSERT_EQ(button.size(), 14u) << report;
        EXPECT_EQ(button[5], button[9]) << report;
        EXPECT_EQ(button[6], button[10]) << report;
        EXPECT_EQ(button[11], "True") << report;
    }
    EXPECT_NE(report.find("launcher status 0\n"), std::string::npos) << report;
}

} // namespace
} // namespace kivo::test
