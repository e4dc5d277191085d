// The screen reader finds the launcher on X11 too, where it runs without a script and so waits only in
// its display: the display's waits must answer the accessibility bus as the program's own do. Under a
// window manager that gives it the keyboard, the active window follows the X server's focus.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/accessibility/ScreenReaderTools.h"
#include "tests/launcher/LauncherRun.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/x11/XClient.h"
#include "tests/x11/XServer.h"

namespace kivo::test {
namespace {

class ScreenReaderX11Test : public testing::Test {
protected:
    void SetUp() override
    {
        std::string missing = MissingScreenReaderTools();
        if (!missing.empty()) {
            GTEST_SKIP() << "no accessibility bus to test on: " << missing;
        }
        if (!server_.Start()) {
            GTEST_SKIP() << "no X server to test on: " << server_.Error();
        }
        run_.AddProgram("HELLO.EX2");
        runtime_.MakeDir("run");
        ASSERT_EQ(chmod((runtime_.path() + "/run").c_str(), 0700), 0);
    }

    ChildOutcome RunClient(const std::string& scenario)
    {
        std::vector<std::string> environment = run_.Environment("");
        for (const std::string& change : {std::string("KIVO_EVENTS"), std::string("KIVO_DISPLAY=x11"),
                 "DISPLAY=" + server_.Name(), "XDG_RUNTIME_DIR=" + runtime_.path() + "/run",
                 std::string("AT_SPI_BUS_ADDRESS"), std::string("DBUS_SESSION_BUS_ADDRESS"),
                 std::string("WAYLAND_DISPLAY")}) {
            environment.push_back(change);
        }
        return RunProgram({"/usr/bin/dbus-run-session", "--", kPython, KIVO_SCREEN_READER_CLIENT, LauncherPath(), "-",
                              "IsEnabled", scenario},
            environment, 90000);
    }

    XServer server_;
    LauncherRun run_;
    TempDir runtime_;
};

TEST_F(ScreenReaderX11Test, FindsTheWindowOfALauncherThatWaitsInItsDisplay)
{
    ChildOutcome outcome = RunClient("tree");
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.output << outcome.errors;
    EXPECT_NE(outcome.output.find("application LAUNCHER.EX2 True 1\n"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("button 'HELLO.EX2' True 0 True "), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("launcher status 0\n"), std::string::npos) << outcome.output;
}

// openbox gives the new window the keyboard; the focus then goes to the root and comes back.
TEST_F(ScreenReaderX11Test, TheActiveWindowFollowsTheServersFocus)
{
    if (XServer::FindOnPath("openbox").empty()) {
        GTEST_SKIP() << "openbox is not installed";
    }
    ChildProcess manager({XServer::FindOnPath("openbox")}, {"DISPLAY=" + server_.Name()});
    XClient client(server_.Name());
    ASSERT_TRUE(client.WaitForWindowManager(10000)) << "openbox did not start";
    ChildOutcome outcome = RunClient("x11focus");
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.output << outcome.errors;
    const std::string& report = outcome.output;
    EXPECT_NE(report.find("started (True, ['HELLO.EX2'])\n"), std::string::npos) << report;
    EXPECT_NE(report.find("focus away ['object:state-changed:focused HELLO.EX2 0', 'object:state-changed:active "
                          "Kivo Launcher 0', 'window:deactivate Kivo Launcher 0'] (False, [])\n"),
        std::string::npos)
        << report;
    EXPECT_NE(report.find("focus back ['object:state-changed:active Kivo Launcher 1', 'window:activate Kivo Launcher 0', "
                          "'object:state-changed:focused HELLO.EX2 1'] (True, ['HELLO.EX2'])\n"),
        std::string::npos)
        << report;
    EXPECT_NE(report.find("launcher status 0\n"), std::string::npos) << report;
}

} // namespace
} // namespace kivo::test
