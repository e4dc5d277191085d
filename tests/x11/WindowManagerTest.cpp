// The launcher under window managers that frame their windows: the frame stands in the corner and the
// buttons still start their programs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "hosted/toolkit/FrameMetrics.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Clock.h"
#include "tests/support/TestName.h"
#include "tests/x11/LauncherFixture.h"

namespace kivo::test {
namespace {

struct WindowManager {
    const char* program;
    // Its arguments; "CONFIG" stands for a configuration file holding `config`.
    std::vector<std::string> arguments;
    const char* config;
    // The desktops' managers want a session bus, which each run gets of its own.
    bool sessionBus = false;
};

// GoogleTest names the case by the program.
void PrintTo(const WindowManager& manager, std::ostream* out)
{
    *out << manager.program;
}

class WindowManagerTest : public LauncherFixture, public ::testing::WithParamInterface<WindowManager> {
protected:
    void SetUp() override
    {
        if (XServer::FindOnPath(GetParam().program).empty() || XServer::FindOnPath("Xvfb").empty() ||
            (GetParam().sessionBus && XServer::FindOnPath("dbus-run-session").empty())) {
            GTEST_SKIP() << GetParam().program << ", Xvfb or dbus-run-session not found: skipped";
        }
        ASSERT_TRUE(StartXvfb());
    }

    std::unique_ptr<ChildProcess> StartManager()
    {
        const WindowManager& manager = GetParam();
        std::vector<std::string> argv;
        if (manager.sessionBus) {
            argv = {XServer::FindOnPath("dbus-run-session"), "--"};
        }
        argv.push_back(XServer::FindOnPath(manager.program));
        for (const std::string& argument : manager.arguments) {
            argv.push_back(argument == "CONFIG" ? root_.dir().WriteFile("wm.conf", manager.config) : argument);
        }
        return std::make_unique<ChildProcess>(argv, std::vector<std::string>{"DISPLAY=" + server_.Name()});
    }
};

TEST_P(WindowManagerTest, TheFrameStandsInTheCornerAndAClickStartsTheProgram)
{
    std::unique_ptr<ChildProcess> manager = StartManager();
    ASSERT_TRUE(client_->WaitForWindowManager(10000)) << GetParam().program << " did not start";
    AddProgram("A.EX2");
    AddProgram("B.ELF");
    AddProgram("C.EXE");
    std::unique_ptr<ChildProcess> launcher;
    unsigned long window = StartLauncher(launcher);
    ASSERT_NE(window, 0u);

    // The manager may place its frame after the window shows.
    auto inCorner = [&] {
        WindowBox outer = client_->OuterBox(window);
        return outer.x + outer.width == client_->ScreenWidth() && outer.y == 0;
    };
    long long deadline = NowMs() + 5000;
    while (!inCorner() && NowMs() < deadline) {
        usleep(10000);
    }
    WindowBox outer = client_->OuterBox(window);
    EXPECT_EQ(outer.x + outer.width, client_->ScreenWidth()) << outer.x << " " << outer.width;
    EXPECT_EQ(outer.y, 0);
    WindowBox box = client_->Box(window);
    EXPECT_EQ(box.width, OuterWidth());
    EXPECT_EQ(box.height, OuterHeight(3));

    ASSERT_TRUE(client_->CanFakeInput());
    int x = 0;
    int y = 0;
    ButtonCentre(window, 1, x, y);
    client_->Click(x, y);
    EXPECT_TRUE(Ran("B.ELF")) << launcher->Errors();
}

const WindowManager kTwm{"twm", {}, ""};
// Without a file of its own, i3 would start its first-run wizard.
const WindowManager kI3{"i3", {"-c", "CONFIG"}, "# the defaults\n"};
const WindowManager kOpenbox{"openbox", {}, ""};
// GNOME's and KDE's managers, on X11 and without their desktops.
const WindowManager kMutter{"mutter", {"--x11", "--replace"}, "", true};
const WindowManager kKWin{"kwin_x11", {"--replace"}, "", true};

INSTANTIATE_TEST_SUITE_P(Managers, WindowManagerTest,
    ::testing::Values(kTwm, kOpenbox, kI3, kMutter, kKWin),
    [](const ::testing::TestParamInfo<WindowManager>& param) { return TestName(param.param.program); });

TEST_P(WindowManagerTest, TheFrameStaysInTheCornerAsTheDpiChanges)
{
    if (XServer::FindOnPath("xrdb").empty()) {
        GTEST_SKIP() << "xrdb not found: skipped";
    }
    std::unique_ptr<ChildProcess> manager = StartManager();
    ASSERT_TRUE(client_->WaitForWindowManager(10000)) << GetParam().program << " did not start";
    AddProgram("A.EX2");
    AddProgram("B.ELF");
    std::unique_ptr<ChildProcess> launcher;
    unsigned long window = StartLauncher(launcher);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(client_->CanFakeInput());
    for (int scale : {2, 1}) {
        SCOPED_TRACE(scale);
        ASSERT_TRUE(Xrdb("-merge", "Xft.dpi: " + std::to_string(96 * scale) + "\n"));
        auto settled = [&] {
            WindowBox box = client_->Box(window);
            WindowBox outer = client_->OuterBox(window);
            return box.width == scale * OuterWidth() && box.height == scale * OuterHeight(2) &&
                   outer.x + outer.width == client_->ScreenWidth() && outer.y == 0;
        };
        WaitUntil(settled);
        WindowBox box = client_->Box(window);
        WindowBox outer = client_->OuterBox(window);
        EXPECT_EQ(box.width, scale * OuterWidth());
        EXPECT_EQ(box.height, scale * OuterHeight(2));
        EXPECT_EQ(outer.x + outer.width, client_->ScreenWidth());
        EXPECT_EQ(outer.y, 0) << launcher->Errors();
        int x = 0;
        int y = 0;
        ButtonCentre(window, 1, x, y, scale);
        // Drawn whole at its new size: the button's light face at both its ends (a compositing
        // manager blends it with what lies behind, a little differently at each).
        int left = box.x + (kBorderWidth + 4) * scale;
        int right = box.x + box.width - (kBorderWidth + 4) * scale - 1;
        auto light = [&](int at) {
            uint32_t pixel = client_->ScreenPixel(at, y);
            return (pixel >> 16 & 0xFF) > 0x80 && (pixel >> 8 & 0xFF) > 0x80 && (pixel & 0xFF) > 0x80;
        };
        WaitUntil([&] { return light(left) && light(right); }, 2000);
        EXPECT_TRUE(light(left)) << std::hex << client_->ScreenPixel(left, y);
        EXPECT_TRUE(light(right)) << std::hex << client_->ScreenPixel(right, y);
        client_->Click(x, y);
        EXPECT_TRUE(Ran("B.ELF")) << launcher->Errors();
        unlink((apps_ + "/B.ELF.ran").c_str());
    }
}

// Managers that move a window on its own title bar's drag, and one that cannot (twm), where the window
// moves itself.
class WindowManagerMoveTest : public WindowManagerTest {};

TEST_P(WindowManagerMoveTest, AWindowDraggedByItsTitleBarStaysWhereItWasLeft)
{
    std::unique_ptr<ChildProcess> manager = StartManager();
    ASSERT_TRUE(client_->WaitForWindowManager(10000)) << GetParam().program << " did not start";
    AddProgram("A.EX2");
    std::unique_ptr<ChildProcess> launcher;
    unsigned long window = StartLauncher(launcher);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(client_->CanFakeInput());
    // A loaded machine's manager may frame and place the window late: the drag starts from the corner.
    auto inCorner = [&] {
        WindowBox outer = client_->OuterBox(window);
        return outer.x + outer.width == client_->ScreenWidth() && outer.y == 0;
    };
    ASSERT_TRUE(WaitUntil(inCorner, 15000));
    WindowBox start = client_->OuterBox(window);
    auto left = [&] {
        WindowBox outer = client_->OuterBox(window);
        return outer.x == start.x - 300 && outer.y == start.y + 200;
    };
    // In steps, as a hand moves, so that the manager follows each one. A manager slowed by a loaded
    // machine may take the move over only after the synthetic hand let go, and then leaves the window
    // where it was: the user drags again, and so does the test, a few times at most.
    for (int attempt = 0; attempt < 3; ++attempt) {
        DragTitleBar(window, -300, 200);
        if (WaitUntil(left, 5000) || !inCorner()) {
            break;
        }
    }
    EXPECT_TRUE(WaitUntil(left, 15000)) << launcher->Errors();
    // The manager's word on the move's end must not bring it back to the corner.
    usleep(500000);
    WindowBox moved = client_->OuterBox(window);
    EXPECT_EQ(moved.x, start.x - 300) << launcher->Errors();
    EXPECT_EQ(moved.y, start.y + 200);
}

INSTANTIATE_TEST_SUITE_P(Managers, WindowManagerMoveTest, ::testing::Values(kTwm, kOpenbox, kI3, kMutter, kKWin),
    [](const ::testing::TestParamInfo<WindowManager>& param) { return TestName(param.param.program); });

} // namespace
} // namespace kivo::test
