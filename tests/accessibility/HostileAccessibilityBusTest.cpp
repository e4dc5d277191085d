// The launcher on a session that says yes to assistive technology but whose accessibility bus closes
// after its greeting: it runs as without one, and leaves nothing behind (the leak checker's status too).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/accessibility/ScreenReaderTools.h"
#include "tests/launcher/LauncherRun.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace kivo::test {
namespace {

TEST(HostileAccessibilityBusTest, ABusThatClosesAfterItsGreetingChangesNothing)
{
    std::string missing = MissingScreenReaderTools();
    if (!missing.empty()) {
        GTEST_SKIP() << "no accessibility bus to test on: " << missing;
    }
    LauncherRun run;
    run.AddProgram("CLOCK.ELF");
    TempDir runtime;
    runtime.MakeDir("run");
    ASSERT_EQ(chmod((runtime.path() + "/run").c_str(), 0700), 0);
    std::vector<std::string> environment = run.Environment("wait 300\nclick CLOCK.ELF\n");
    // The leak checker, where the build has it, looks at the launcher's end too.
    for (const std::string& change : {"XDG_RUNTIME_DIR=" + runtime.path() + "/run", std::string("AT_SPI_BUS_ADDRESS"),
             std::string("DBUS_SESSION_BUS_ADDRESS"), std::string("WAYLAND_DISPLAY"),
             std::string("ASAN_OPTIONS=detect_leaks=1")}) {
        environment.push_back(change);
    }
    ChildOutcome outcome = RunProgram({"/usr/bin/dbus-run-session", "--", kPython, KIVO_CLOSING_BUS, LauncherPath(),
                                          runtime.path() + "/a11y"},
        environment, 60000);
    EXPECT_EQ(outcome.output, "status 0\n") << outcome.errors;
    EXPECT_TRUE(WaitForFile(run.apps() + "/CLOCK.ELF.ran"));
}

} // namespace
} // namespace kivo::test
