// The launcher on a KWin with two virtual outputs while they are turned off and on or change their
// scale: the output that holds it going does not end it, it asks for its layer surface again and
// draws into it; a new scale is drawn at at once, fractions sharp through the viewporter. And on a
// sway with no output at all: it waits for one and shows on it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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

struct Size {
    int width = 0;
    int height = 0;
};

// A scale as kscreen-doctor takes it, and in 120ths as KWin gives it to the surface.
struct ScaleStep {
    const char* scale;
    int per120;
};

// The size of the last buffer made, from the protocol log; 0x0 before any.
Size LastBufferSize(const std::string& log)
{
    Size size;
    size_t at = log.rfind(".create_buffer(");
    if (at != std::string::npos) {
        int offset = 0;
        std::sscanf(log.c_str() + log.find(',', at) + 1, " %d, %d, %d", &offset, &size.width, &size.height);
    }
    return size;
}

// The launcher's window at a scale given in 120ths, as KWin gives it: round(size x scale).
// Within the rounding of the opacity the frame is written back from.
bool Near(unsigned colour, unsigned wanted)
{
    for (int shift : {16, 8, 0}) {
        if (std::abs(static_cast<int>((colour >> shift) & 0xFF) - static_cast<int>((wanted >> shift) & 0xFF)) > 2) {
            return false;
        }
    }
    return true;
}

int Scaled(int length, int per120)
{
    return static_cast<int>(std::floor(length * per120 / 120.0 + 0.5));
}

Size ScaledWindow(int per120, int entries = 1)
{
    return Size{Scaled(OuterWidth(), per120), Scaled(OuterHeight(entries), per120)};
}

// Waits up to 4 s until the last buffer has `wanted`'s size and one of them was attached after it.
bool DrawnAt(const ChildProcess& launcher, Size wanted)
{
    long long deadline = NowMs() + 4000;
    for (;;) {
        std::string log = launcher.Errors();
        Size last = LastBufferSize(log);
        if (last.width == wanted.width && last.height == wanted.height &&
            log.find(".attach(wl_buffer", log.rfind(".create_buffer(")) != std::string::npos) {
            return true;
        }
        if (NowMs() >= deadline) {
            return false;
        }
        usleep(20000);
    }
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

    // Whichever output holds the launcher.
    void ScaleBoth(const char* scale)
    {
        for (const char* output : {"Virtual-0", "Virtual-1"}) {
            Screens(std::string("output.") + output + ".scale." + scale);
        }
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

// kscreen-doctor's scale change reaches the launcher as KWin tells it (wl_output.scale, and the
// fractional scale it prefers for the surface); each is drawn at at once, and at 1.25 and 1.5 the
// buffer has the device pixels and the viewport the size in surface units, so the compositor shows
// the pixels as they are.
TEST_F(KWinOutputsTest, TheWindowFollowsTheScaleOfItsOutputFractionsSharp)
{
    std::unique_ptr<ChildProcess> traced = StartTracedLauncher(KIVO_LAUNCHER_PATH, root_, kwin_.Environment(), output_);
    ChildProcess& launcher = *traced;
    ASSERT_TRUE(launcher.started()) << launcher.failure();
    ASSERT_TRUE(DrawnAt(launcher, ScaledWindow(120))) << "no window shows";
    for (ScaleStep step : {ScaleStep{"2", 240}, ScaleStep{"1.5", 180}, ScaleStep{"1.25", 150}, ScaleStep{"1", 120}}) {
        SCOPED_TRACE(step.scale);
        ScaleBoth(step.scale);
        Size wanted = ScaledWindow(step.per120);
        ASSERT_TRUE(DrawnAt(launcher, wanted)) << LastBufferSize(launcher.Errors()).width << " wide, not " << wanted.width;
        if (step.per120 % 120 != 0) {
            std::string destination = "set_destination(" + std::to_string(OuterWidth()) + ", " + std::to_string(OuterHeight(1)) + ")";
            EXPECT_NE(launcher.Errors().find(destination), std::string::npos);
        }
        ASSERT_TRUE(launcher.Running());
    }
    launcher.Signal(SIGTERM);
    EXPECT_EQ(launcher.Wait(5000).exitStatus, 0);
}

// Started at 1, 1.25, 1.5 and 2, the window's own frame has the device pixels of its size at that
// scale, and its lines fall on whole device pixels, each drawn in its own colour, without a blend
// into the next.
TEST_F(KWinOutputsTest, AtEachScaleTheFrameIsDrawnInWholeDevicePixels)
{
    constexpr unsigned kBorder = 0x1C1F26;
    constexpr unsigned kTitleBar = 0x2B303B;
    constexpr unsigned kButtonEdge = 0x7C7C7C;
    constexpr unsigned kButtonLight = 0xFFFFFF;
    constexpr unsigned kButtonFace = 0xF7F7F7;
    root_.AddProgram("B.ELF", "#!/bin/sh\n");
    root_.AddProgram("C.EXE", "#!/bin/sh\n");
    for (ScaleStep c : {ScaleStep{"1", 120}, ScaleStep{"1.25", 150}, ScaleStep{"1.5", 180}, ScaleStep{"2", 240}}) {
        SCOPED_TRACE(c.scale);
        ScaleBoth(c.scale);
        std::string shot = output_ + "/frame-" + c.scale + ".png";
        std::vector<std::string> environment = kwin_.Environment();
        environment.push_back("KIVO_SCREENSHOT=" + shot);
        std::unique_ptr<ChildProcess> launcher = StartTracedLauncher(KIVO_LAUNCHER_PATH, root_, environment, output_);
        ASSERT_TRUE(launcher->started()) << launcher->failure();
        Size wanted = ScaledWindow(c.per120, 3);
        ASSERT_TRUE(DrawnAt(*launcher, wanted)) << LastBufferSize(launcher->Errors()).width << " wide";
        launcher->Signal(SIGTERM);
        ASSERT_EQ(launcher->Wait(5000).exitStatus, 0);
        Picture frame = ReadPicture(shot);
        ASSERT_EQ(frame.width, wanted.width);
        ASSERT_EQ(frame.height, wanted.height);
        // Across the title bar: the border, then the bar, nothing between.
        int border = Scaled(kBorderWidth, c.per120);
        int titleRow = Scaled(kBorderWidth + 3, c.per120);
        EXPECT_TRUE(Near(frame.At(border - 1, titleRow), kBorder)) << std::hex << frame.At(border - 1, titleRow);
        EXPECT_TRUE(Near(frame.At(border, titleRow), kTitleBar)) << std::hex << frame.At(border, titleRow);
        EXPECT_TRUE(Near(frame.At(frame.width - 1, titleRow), kBorder)) << std::hex << frame.At(frame.width - 1, titleRow);
        // Across the second button, not the focused first: its edge as wide at either side, then its
        // light line, then its face.
        int line = std::max(1, Scaled(1, c.per120));
        int buttonRow = Scaled(kBorderWidth + kTitleBarHeight + kButtonHeight + 10, c.per120);
        int buttonLeft = Scaled(kBorderWidth, c.per120);
        int buttonRight = Scaled(kBorderWidth + kButtonWidth, c.per120) - 1;
        EXPECT_TRUE(Near(frame.At(buttonLeft, buttonRow), kButtonEdge)) << std::hex << frame.At(buttonLeft, buttonRow);
        EXPECT_TRUE(Near(frame.At(buttonLeft + line - 1, buttonRow), kButtonEdge)) << std::hex << frame.At(buttonLeft + line - 1, buttonRow);
        EXPECT_TRUE(Near(frame.At(buttonLeft + line, buttonRow), kButtonLight)) << std::hex << frame.At(buttonLeft + line, buttonRow);
        EXPECT_TRUE(Near(frame.At(buttonLeft + 2 * line, buttonRow), kButtonFace)) << std::hex << frame.At(buttonLeft + 2 * line, buttonRow);
        EXPECT_TRUE(Near(frame.At(buttonRight - line + 1, buttonRow), kButtonEdge)) << std::hex << frame.At(buttonRight - line + 1, buttonRow);
    }
}

// The surface made again on the output that remains takes that output's scale, not the lost one's.
TEST_F(KWinOutputsTest, LosingAnOutputAtScaleTwoBringsTheWindowBackToOne)
{
    std::unique_ptr<ChildProcess> traced = StartTracedLauncher(KIVO_LAUNCHER_PATH, root_, kwin_.Environment(), output_);
    ChildProcess& launcher = *traced;
    ASSERT_TRUE(launcher.started()) << launcher.failure();
    ASSERT_TRUE(DrawnAt(launcher, ScaledWindow(120)));
    // Scale 2 on the output that holds the launcher: the first one, else the other.
    const char* holder = "Virtual-0";
    Screens("output.Virtual-0.scale.2");
    if (!DrawnAt(launcher, ScaledWindow(240))) {
        Screens("output.Virtual-0.scale.1");
        Screens("output.Virtual-1.scale.2");
        holder = "Virtual-1";
        ASSERT_TRUE(DrawnAt(launcher, ScaledWindow(240))) << "neither output at scale 2 changed the window";
    }
    size_t closes = Count(launcher.Errors(), ".closed()");
    Screens(std::string("output.") + holder + ".disable");
    long long deadline = NowMs() + 3000;
    while (Count(launcher.Errors(), ".closed()") == closes && NowMs() < deadline) {
        usleep(20000);
    }
    EXPECT_TRUE(DrawnAt(launcher, ScaledWindow(120))) << LastBufferSize(launcher.Errors()).width << " wide after " << holder
                                                      << " went";
    EXPECT_TRUE(launcher.Running());
    launcher.Signal(SIGTERM);
    EXPECT_EQ(launcher.Wait(5000).exitStatus, 0);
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
