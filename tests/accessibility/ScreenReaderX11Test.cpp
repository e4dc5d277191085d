// The screen reader finds the launcher on X11 too, where it runs without a script and so waits only in
// its display: the display's waits must answer the accessibility bus as the program's own do.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/accessibility/ScreenReaderTools.h"
#include "tests/launcher/LauncherRun.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/x11/XServer.h"

namespace kivo::test {
namespace {

TEST(ScreenReaderX11Test, FindsTheWindowOfALauncherThatWaitsInItsDisplay)
{
    std::string missing = MissingScreenReaderTools();
    if (!missing.empty()) {
        GTEST_SKIP() << "no accessibility bus to test on: " << missing;
    }
    XServer server;
    if (!server.Start()) {
        GTEST_SKIP() << "no X server to test on: " << server.Error();
    }
    LauncherRun run;
    run.AddProgram("HELLO.EX2");
    TempDir runtime;
    runtime.MakeDir("run");
    ASSERT_EQ(chmod((runtime.path() + "/run").c_str(), 0700), 0);
    std::vector<std::string> environment = run.Environment("");
    for (const std::string& change : {std::string("KIVO_EVENTS"), std::string("KIVO_DISPLAY=x11"), "DISPLAY=" + server.Name(),
             "XDG_RUNTIME_DIR=" + runtime.path() + "/run", std::string("AT_SPI_BUS_ADDRESS"),
             std::string("DBUS_SESSION_BUS_ADDRESS"), std::string("WAYLAND_DISPLAY")}) {
        environment.push_back(change);
    }
    ChildOutcome outcome = RunProgram(
        {"/usr/bin/dbus-run-session", "--", kPython, KIVO_SCREEN_READER_CLIENT, LauncherPath(), "-", "IsEnabled"}, environment,
        90000);
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.output << outcome.errors;
    EXPECT_NE(outcome.output.find("application LAUNCHER.EX2 True 1\n"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("button 'HELLO.EX2' True 0 True "), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("launcher status 0\n"), std::string::npos) << outcome.output;
}

} // namespace
} // namespace kivo::test
