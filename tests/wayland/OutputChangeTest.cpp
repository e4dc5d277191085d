// The launcher on a KWin with two virtual outputs while they are turned off and on: the output that
// holds it going does not end it, it asks for its layer surface again and draws into it. And on a sway
// with no output at all: it waits for one and shows on it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/Clock.h"
#include "tests/support/KivoRoot.h"
#include "tests/support/LauncherGeometry.h"
#include "tests/wayland/SwayCompositor.h"
#include "tests/wayland/TracedLauncher.h"
#include "tests/wayland/UserCompositor.h"

namespace kivo::test {
namespace {

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Whether, after the last `closed` of a layer surface in the protocol log, a new one was asked for,
// configured and given a buffer.
bool ReopenedAfterLastClose(const std::string& log)
{
    size_t at = log.rfind(".closed()");
    for (const char* step : {"get_layer_surface(", ".configure(", ".attach(wl_buffer"}) {
        at = at == std::string::npos ? at : log.find(step, at);
    }
    return at != std::string::npos;
}

class KWinOutputsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string missing = UserCompositor::Missing({"kwin_wayland", "kscreen-doctor"});
        if (!missing.empty()) {
            GTEST_SKIP() << missing << ": outputs turned off on KWin not tried";
        }
        ASSERT_TRUE(kwin_.Prepare()) << kwin_.Error();
        // Its binary carries file capabilities that the unprivileged user may not exec.
        std::string kwin = kwin_.Copy(FindProgram("kwin_wayland"));
        ASSERT_FALSE(kwin.empty());
        ASSERT_TRUE(kwin_.Launch({kwin, "--virtual", "--output-count", "2", "--width", "1280", "--height", "1024", "--socket", "kivo",
                                  "--no-lockscreen", "--no-global-shortcuts"},
                                 {"QT_QPA_PLATFORM=offscreen"}));
        if (!kwin_.WaitForSocket("kivo", 20000)) {
            GTEST_SKIP() << "KWin does not start here: " << kwin_.Error().substr(0, kwin_.Error().find('\n', 40));
        }
        root_.AddProgram("A.EX2", "#!/bin/sh\n");
        output_ = root_.dir().MakeDir("output");
    }

    void Screens(const std::string& change)
    {
        std::vector<std::string> environment = kwin_.Environment();
        environment.push_back("QT_QPA_PLATFORM=wayland");
        ChildOutcome outcome = RunProgram({FindProgram("kscreen-doctor"), change}, environment, 8000);
        // On a loaded machine kscreen-doctor may apply the change and then wait on for KWin's answer
        // until it is killed; the line it prints once the change is applied is what counts.
        bool applied = outcome.exitStatus == 0 || outcome.errors.find("setop exec returned") != std::string::npos;
        ASSERT_TRUE(applied) << change << ": " << outcome.errors;
    }

    UserCompositor kwin_;
    KivoRoot root_;
    std::string output_;
};

TEST_F(KWinOutputsTest, TheOutputThatHoldsTheLauncherGoingDoesNotEndIt)
{
    std::unique_ptr<ChildProcess> traced = StartTracedLauncher(KIVO_LAUNCHER_PATH, root_, kwin_.Environment(), output_);
    ChildProcess& launcher = *traced;
    ASSERT_TRUE(launcher.started()) << launcher.failure();
    ASSERT_TRUE(AttachedABuffer(launcher)) << "no window shows";

    // One of the two holds the launcher; KWin keeps the last output on, so they go one at a time.
    for (const char* output : {"Virtual-0", "Virtual-1"}) {
        size_t closes = Count(launcher.Errors(), ".closed()");
        Screens(std::string("output.") + output + ".disable");
        long long deadline = NowMs() + 3000;
        while (Count(launcher.Errors(), ".closed()") == closes && NowMs() < deadline) {
            usleep(20000);
        }
        // Time for the new surface to be asked for, configured and drawn.
        deadline = NowMs() + 3000;
        while (!ReopenedAfterLastClose(launcher.Errors()) && NowMs() < deadline && Count(launcher.Errors(), ".closed()") > 0) {
            usleep(20000);
        }
        ASSERT_TRUE(launcher.Running()) << output << " off ended the launcher";
        Screens(std::string("output.") + output + ".enable");
    }
    std::string log = launcher.Errors();
    ASSERT_GT(Count(log, ".closed()"), 0u) << "neither output going closed the launcher's surface";
    EXPECT_TRUE(ReopenedAfterLastClose(log)) << "no new surface shows after the close";
    launcher.Signal(SIGTERM);
    ChildOutcome ending = launcher.Wait(5000);
    EXPECT_EQ(ending.exitStatus, 0);
}

TEST(SwayWithoutOutputTest, TheLauncherWaitsForAnOutputAndShowsOnIt)
{
    std::string missing = SwayCompositor::Missing();
    if (!missing.empty()) {
        GTEST_SKIP() << missing;
    }
    SwayCompositor sway;
    ASSERT_TRUE(sway.Start(10000, false)) << sway.Error();
    KivoRoot root;
    root.AddProgram("A.EX2", "#!/bin/sh\n");
    std::string output = root.dir().MakeDir("output");
    std::vector<std::string> environment = sway.Environment();
    std::string socket;
    for (const std::string& entry : environment) {
        if (entry.rfind("WAYLAND_DISPLAY=", 0) == 0) {
            socket = entry.substr(std::strlen("WAYLAND_DISPLAY="));
        }
    }
    ChildProcess launcher({KIVO_LAUNCHER_PATH}, root.Environment(environment), ChildStreams{ChildOutput::Files, output, ""});
    ASSERT_TRUE(launcher.started()) << launcher.failure();
    const std::string line = "kivo: the Wayland compositor " + socket + " has no output for the window; it shows when one comes\n";
    long long deadline = NowMs() + 10000;
    while (launcher.Errors() != line && NowMs() < deadline) {
        usleep(20000);
    }
    ASSERT_EQ(launcher.Errors(), line);
    ASSERT_TRUE(sway.Command("create_output"));
    // The new output is HEADLESS-1, 1024x768 as the configuration says.
    std::string shot = output + "/screen.png";
    bool shown = false;
    deadline = NowMs() + 10000;
    while (!shown && NowMs() < deadline) {
        Picture screen = sway.Screenshot(shot) ? ReadPicture(shot) : Picture{};
        shown = !screen.pixels.empty() && screen.At(screen.width - OuterWidth() + kBorderWidth + 1, kBorderWidth) != SwayCompositor::kBackground;
        usleep(20000);
    }
    EXPECT_TRUE(shown) << "no window on the output that came";
    launcher.Signal(SIGTERM);
    ChildOutcome ending = launcher.Wait(1000);
    EXPECT_EQ(ending.exitStatus, 0);
    EXPECT_EQ(launcher.Errors(), line);
}

} // namespace
} // namespace kivo::test
