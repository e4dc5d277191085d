// The launcher on a compositor without layers (a private headless weston): its own window there,
// also when the X server it would give way to is not there.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/Clock.h"
#include "tests/support/TempDir.h"
#include "tests/wayland/SwayCompositor.h"
#include "tests/wayland/UserCompositor.h"
#include "tests/x11/LauncherProcess.h"

namespace kivo::test {
namespace {

class WithoutLayersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string missing = UserCompositor::Missing({"weston"});
        if (!missing.empty()) {
            GTEST_SKIP() << missing << ": a compositor without layers not tried";
        }
        ASSERT_TRUE(weston_.Prepare()) << weston_.Error();
        ASSERT_TRUE(weston_.Launch({FindProgram("weston"), "--backend=headless-backend.so", "--use-pixman", "--socket=kivo",
                                    "--width=1024", "--height=768", "--idle-time=0"},
                                   {}));
        if (!weston_.WaitForSocket("kivo", 10000)) {
            GTEST_SKIP() << "weston does not start here: " << weston_.Error().substr(0, weston_.Error().find('\n', 40));
        }
        root_.MakeDir("APPS/KIVOFRMS");
        root_.WriteFile("APPS/KIVOFRMS/A.EX2", "#!/bin/sh\n", 0755);
        output_ = root_.MakeDir("output");
    }

    std::vector<std::string> Environment(const std::vector<std::string>& extra) const
    {
        std::vector<std::string> environment = weston_.Environment();
        environment.insert(environment.end(),
                           {"KIVO_ROOT=" + root_.path(), "KIVO_DISPLAY", "KIVO_EVENTS", "KIVO_DUMP", "KIVO_SCREENSHOT", "KIVO_SCALE"});
        environment.insert(environment.end(), extra.begin(), extra.end());
        return environment;
    }

    UserCompositor weston_;
    TempDir root_;
    std::string output_;
};

TEST_F(WithoutLayersTest, AStaleDisplayGivesTheWaylandWindowWithOneLine)
{
    LauncherProcess launcher(KIVO_LAUNCHER_PATH, Environment({"DISPLAY=:65000"}), output_);
    ASSERT_TRUE(launcher.Started());
    const std::string line = "kivo: cannot open the x11 display \":65000\": no X server answers there; the wayland display is used "
                             "instead, and the Wayland compositor cannot place windows (it has no layer-shell); the window goes "
                             "where the compositor puts it\n";
    long long deadline = NowMs() + 10000;
    while (launcher.Errors().empty() && NowMs() < deadline) {
        usleep(10000);
    }
    // Still there a while after: its window is up and waits for the user.
    Ending early = launcher.Wait(300);
    ASSERT_TRUE(early.timedOut) << "ended with status " << early.exitStatus << ": " << launcher.Errors();
    EXPECT_EQ(launcher.Errors(), line);
    kill(launcher.Pid(), SIGTERM);
    EXPECT_EQ(launcher.Wait(5000).exitStatus, 0);
}

} // namespace
} // namespace kivo::test
