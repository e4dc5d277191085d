// The screen reader on sway, which gives the launcher's layer surface the keyboard: the active window
// follows the compositor's keyboard focus, also when another client's new window takes it; and the
// extents follow the output when its size changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/accessibility/ScreenReaderTools.h"
#include "tests/launcher/LauncherRun.h"
#include "tests/support/ChildProcess.h"
#include "tests/wayland/SwayCompositor.h"
#include "tests/wayland/UserCompositor.h"

namespace kivo::test {
namespace {

class ScreenReaderSwayTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string missing = MissingScreenReaderTools();
        if (!missing.empty()) {
            GTEST_SKIP() << "no accessibility bus to test on: " << missing;
        }
        missing = SwayCompositor::Missing();
        if (missing.empty()) {
            missing = UserCompositor::Missing({"weston-flower"});
        }
        if (!missing.empty()) {
            GTEST_SKIP() << missing;
        }
        ASSERT_TRUE(sway_.Start()) << sway_.Error();
        ASSERT_TRUE(sway_.AddPointer()) << "the compositor gives no virtual pointer";
        ASSERT_TRUE(sway_.AddKeyboard()) << "the compositor gives no virtual keyboard";
        run_.AddProgram("HELLO.EX2");
    }

    ChildOutcome RunClient(const std::string& scenario)
    {
        std::vector<std::string> environment = run_.Environment("");
        for (const std::string& change : {std::string("KIVO_EVENTS"), std::string("KIVO_DISPLAY=wayland"),
                 std::string("AT_SPI_BUS_ADDRESS"), std::string("DBUS_SESSION_BUS_ADDRESS")}) {
            environment.push_back(change);
        }
        for (const std::string& change : sway_.Environment()) {
            environment.push_back(change);
        }
        return RunProgram({"/usr/bin/dbus-run-session", "--", kPython, KIVO_SCREEN_READER_CLIENT, LauncherPath(), "-",
                              "IsEnabled", scenario},
            environment, 90000);
    }

    SwayCompositor sway_;
    LauncherRun run_;
};

TEST_F(ScreenReaderSwayTest, TheActiveWindowFollowsTheCompositorsKeyboardFocus)
{
    ChildOutcome outcome = RunClient("swayfocus");
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.output << outcome.errors;
    const std::string& report = outcome.output;
    EXPECT_NE(report.find("started (True, ['HELLO.EX2'])\n"), std::string::npos) << report;
    // The new window takes the keyboard; sway may hand it back to the launcher's layer at once, which
    // the launcher then follows too.
    EXPECT_NE(report.find("other window ['object:state-changed:focused HELLO.EX2 0', 'object:state-changed:active "
                          "Kivo Launcher 0', 'window:deactivate Kivo Launcher 0'"),
        std::string::npos)
        << report;
    EXPECT_NE(report.find("launcher status 0\n"), std::string::npos) << report;
}

// The launcher stands against the output's right edge; when the output gets narrower the compositor
// keeps it there, and its extents say where it stands now.
TEST_F(ScreenReaderSwayTest, ExtentsFollowTheOutputsSize)
{
    ChildOutcome outcome = RunClient("swayoutput");
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.output << outcome.errors;
    const std::string& report = outcome.output;
    EXPECT_NE(report.find("before 892 0 132 44 button 894 22\n"), std::string::npos) << report;
    EXPECT_NE(report.find("after 668 0 132 44 button 670 22\n"), std::string::npos) << report;
}

} // namespace
} // namespace kivo::test
