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
#include "tests/support/KivoRoot.h"
#include "tests/wayland/SwayCompositor.h"
#include "tests/wayland/UserCompositor.h"

namespace kivo::test {
namespace {

// Runs the launcher against a private headless weston while DISPLAY names an X server that is not
// there, and checks that it stays up with exactly one line of explanation. The fixture prepares,
// launches and awaits weston in that order, and the test then reads the launcher's standard error.
class WithoutLayersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string missing = UserCompositor::Missing({"weston"});
        if (!missing.empty()) {
            GTEST_SKIP() << missing << ": a compositor without layers not tried";
        }
        // A failure here or in Launch fails the test, while a weston that never answers only skips
        // it.
        ASSERT_TRUE(weston_.Prepare()) << weston_.Error();
        ASSERT_TRUE(weston_.Launch({FindProgram("weston"), "--backend=headless-backend.so", "--use-pixman", "--socket=kivo",
                                    "--width=1024", "--height=768", "--idle-time=0"},
                                   {}));
        if (!weston_.WaitForSocket("kivo", 10000)) {
            // The search starts at 40 to pass the heading's own newline, at index 21 for "the
            // compositor ended:" and 38 for the timeout on "kivo", so the message keeps the first
            // log line as well.
            GTEST_SKIP() << "weston does not start here: " << weston_.Error().substr(0, weston_.Error().find('\n', 40));
        }
        root_.AddProgram("A.EX2", "#!/bin/sh\n");
        output_ = root_.dir().MakeDir("output");
    }

    UserCompositor weston_;
    KivoRoot root_;
    std::string output_;
};

TEST_F(WithoutLayersTest, AStaleDisplayGivesTheWaylandWindowWithOneLine)
{
    std::vector<std::string> extra = weston_.Environment();
    extra.push_back("DISPLAY=:65000");
    ChildProcess launcher({KIVO_LAUNCHER_PATH}, root_.Environment(extra), ChildStreams{ChildOutput::Files, output_, ""});
    ASSERT_TRUE(launcher.started()) << launcher.failure();
    const std::string line = "kivo: cannot open the x11 display \":65000\": no X server answers there; the wayland display is used "
                             "instead, and the Wayland compositor cannot place windows (it has no layer-shell); the window goes "
                             "where the compositor puts it\n";
    long long deadline = NowMs() + 10000;
    // This stops at the first output; the pause below leaves time for the rest, and for any second
    // line that would break the exact comparison.
    while (launcher.Errors().empty() && NowMs() < deadline) {
        usleep(10000);
    }
    // Still there a while after: its window is up and waits for the user.
    usleep(300000);
    ASSERT_TRUE(launcher.Running()) << "it ended: " << launcher.Errors();
    EXPECT_EQ(launcher.Errors(), line);
    launcher.Signal(SIGTERM);
    // Status 0 asks for an orderly exit on SIGTERM.
    EXPECT_EQ(launcher.Wait(5000).exitStatus, 0);
}

} // namespace
} // namespace kivo::test
