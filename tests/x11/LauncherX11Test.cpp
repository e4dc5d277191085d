// The real launcher on a private Xvfb, in what only X11 shows: its window's place and hints, a
// covered part drawn again, the move handed to the window manager or made by the window itself
// without one, and a closed standard error. What every display shows is in tests/display_contract.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hosted/toolkit/FrameMetrics.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Clock.h"
#include "tests/x11/LauncherFixture.h"

namespace kivo::test {
namespace {

using LauncherX11Test = LauncherXvfbFixture;

TEST_F(LauncherX11Test, WindowStandsAtTheTopRightCornerAtFourFifthsOpacity)
{
    AddProgram("A.EX2");
    AddProgram("B.ELF");
    AddProgram("C.EXE");
    root_.AddProgram("README.TXT", "not a program\n", 0644);
    std::unique_ptr<ChildProcess> launcher;
    unsigned long window = StartLauncher(launcher);
    ASSERT_NE(window, 0u);
    WindowBox box = client_->Box(window);
    EXPECT_EQ(box.width, OuterWidth());
    EXPECT_EQ(box.height, OuterHeight(3));
    EXPECT_EQ(box.x, client_->ScreenWidth() - OuterWidth());
    EXPECT_EQ(box.y, 0);
    std::vector<long> opacity = client_->Longs(window, "_NET_WM_WINDOW_OPACITY");
    ASSERT_EQ(opacity.size(), 1u);
    EXPECT_EQ(static_cast<uint32_t>(opacity[0]), 0xCCCCCCCCu);
    EXPECT_EQ(client_->Longs(window, "_MOTIF_WM_HINTS"), (std::vector<long>{2, 0, 0, 0, 0}));
}

// What another window covered shows again as it was: the title and a button's text sent again.
TEST_F(LauncherX11Test, APartThatWasCoveredShowsAgainAsItWas)
{
    AddProgram("A.EX2");
    AddProgram("B.ELF");
    std::unique_ptr<ChildProcess> launcher;
    unsigned long window = StartLauncher(launcher);
    ASSERT_NE(window, 0u);
    WindowBox box = client_->Box(window);
    const int left = box.x + 4;
    const int top = box.y + 2;
    const int width = 48;
    const int height = 40;
    auto sample = [&] {
        std::vector<uint32_t> pixels;
        for (int y = top; y < top + height; y += 3) {
            for (int x = left; x < left + width; x += 3) {
                pixels.push_back(client_->ScreenPixel(x, y));
            }
        }
        return pixels;
    };
    std::vector<uint32_t> before = sample();
    client_->Cover(left, top, width, height);
    long long deadline = NowMs() + 3000;
    std::vector<uint32_t> after = sample();
    while (after != before && NowMs() < deadline) {
        usleep(10000);
        after = sample();
    }
    EXPECT_EQ(after, before) << launcher->Errors();
}

TEST_F(LauncherX11Test, ADragOnTheTitleBarAsksTheWindowManagerToMoveIt)
{
    AddProgram("A.EX2");
    client_->ClaimSupport({"_NET_SUPPORTED", "_NET_WM_MOVERESIZE"});
    std::unique_ptr<ChildProcess> launcher;
    unsigned long window = StartLauncher(launcher);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(client_->CanFakeInput());
    WindowBox box = client_->Box(window);
    int x = box.x + kBorderWidth + 20;
    int y = box.y + kBorderWidth + kTitleBarHeight / 2;

    // A click without a drag asks for nothing.
    client_->Click(x, y);
    EXPECT_FALSE(client_->NextRootMessage("_NET_WM_MOVERESIZE", 300).has_value());

    client_->Press(x, y);
    client_->MovePointer(x - 30, y + 10);
    std::optional<std::vector<long>> message = client_->NextRootMessage("_NET_WM_MOVERESIZE", 3000);
    client_->Release();
    ASSERT_TRUE(message.has_value()) << launcher->Errors();
    // From the press's root position, a move with the left button, asked by an application.
    EXPECT_EQ(*message, (std::vector<long>{x, y, 8, 1, 1}));

    // The buttons still take clicks after the move was handed over.
    int buttonX = 0;
    int buttonY = 0;
    ButtonCentre(window, 0, buttonX, buttonY);
    client_->Click(buttonX, buttonY);
    EXPECT_TRUE(Ran("A.EX2")) << launcher->Errors();
}

TEST_F(LauncherX11Test, WithoutAWindowManagerADragOnTheTitleBarMovesTheWindowItself)
{
    AddProgram("A.EX2");
    std::unique_ptr<ChildProcess> launcher;
    unsigned long window = StartLauncher(launcher);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(client_->CanFakeInput());
    WindowBox start = client_->Box(window);
    DragTitleBar(window, -300, 200);
    auto movedBy = [&](int dx, int dy) {
        WaitUntil([&] {
            WindowBox box = client_->Box(window);
            return box.x == start.x + dx && box.y == start.y + dy;
        }, 3000);
        WindowBox box = client_->Box(window);
        return std::make_pair(box.x - start.x, box.y - start.y);
    };
    EXPECT_EQ(movedBy(-300, 200), std::make_pair(-300, 200)) << launcher->Errors();

    // The pointer is let go with the button: moving it on moves the window no more, and the
    // buttons take clicks where the window now stands.
    client_->MovePointer(start.x + 20, start.y + 20);
    usleep(100000);
    EXPECT_EQ(movedBy(-300, 200), std::make_pair(-300, 200));
    int buttonX = 0;
    int buttonY = 0;
    ButtonCentre(window, 0, buttonX, buttonY);
    client_->Click(buttonX, buttonY);
    EXPECT_TRUE(Ran("A.EX2")) << launcher->Errors();
}

TEST_F(LauncherX11Test, AClosedStandardErrorLeavesTheConnectionAlone)
{
    AddProgram("A.EX2");
    // The font that is no file is reported on standard error, which must not be the display's connection.
    std::string script = root_.dir().WriteFile("events.txt", "close\n");
    std::vector<std::string> environment = Environment();
    environment.push_back("KIVO_EVENTS=" + script);
    environment.push_back("KIVO_FONT=/nonexistent/font.ttf");
    ChildOutcome outcome = RunProgram({"/bin/sh", "-c", "exec \"$0\" 2>&-", KIVO_LAUNCHER_PATH}, environment, 10000);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitStatus, 0);
}

} // namespace
} // namespace kivo::test
