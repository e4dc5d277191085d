// The real launcher on a private Xvfb: its window, a real click, the second copy, a long catalogue
// and the ways it ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hosted/toolkit/FrameMetrics.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Clock.h"
#include "tests/support/TempDir.h"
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

TEST_F(LauncherX11Test, ClickOnAButtonStartsItsProgram)
{
    AddProgram("A.EX2");
    AddProgram("B.ELF");
    root_.AddProgram("C.APP/C.EX2", kMarkerScript);
    std::unique_ptr<ChildProcess> launcher;
    unsigned long window = StartLauncher(launcher);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(client_->CanFakeInput());
    struct Case {
        int button;
        std::string marker;
    };
    const Case cases[] = {
        {1, apps_ + "/B.ELF.ran"},
        // A bundle starts through the program of the same stem inside it.
        {2, apps_ + "/C.APP/C.EX2.ran"},
    };
    for (const Case& c : cases) {
        int x = 0;
        int y = 0;
        ButtonCentre(window, c.button, x, y);
        client_->Click(x, y);
        EXPECT_TRUE(WaitForFile(c.marker, 5000)) << c.marker << "\n" << launcher->Errors();
    }
    EXPECT_NE(access((apps_ + "/A.EX2.ran").c_str(), F_OK), 0);
    EXPECT_TRUE(launcher->Wait(0).timedOut);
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

TEST_F(LauncherX11Test, SecondCopyIsRefusedAndShowsNoWindow)
{
    AddProgram("A.EX2");
    std::unique_ptr<ChildProcess> launcher;
    ASSERT_NE(StartLauncher(launcher), 0u);
    ChildOutcome second = RunProgram({KIVO_LAUNCHER_PATH}, Environment(), 10000);
    EXPECT_EQ(second.output, "LAUNCHER.EX2: already has executed!\n");
    EXPECT_EQ(second.exitStatus, 0);
    EXPECT_EQ(client_->MappedWindowsNamed(kTitle).size(), 1u);
    EXPECT_TRUE(launcher->Wait(0).timedOut);
}

// 2,000 entries of 20 pixels are 40,000 pixels of window; what is made and drawn is the screen's part.
TEST_F(LauncherX11Test, LongCatalogueIsClampedToTheScreenAndStaysSmall)
{
    struct Run {
        int entries;
        long residentKiB = 0;
    };
    Run runs[] = {{10}, {2000}};
    for (Run& run : runs) {
        for (int i = 0; i < run.entries; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "P%05d.EX2", i);
            if (access((apps_ + "/" + name).c_str(), F_OK) != 0) {
                AddProgram(name);
            }
        }
        std::unique_ptr<ChildProcess> launcher;
        unsigned long window = StartLauncher(launcher);
        ASSERT_NE(window, 0u);
        WindowBox box = client_->Box(window);
        EXPECT_EQ(box.width, OuterWidth());
        EXPECT_EQ(box.height, std::min(OuterHeight(run.entries), client_->ScreenHeight()));
        EXPECT_EQ(box.x, client_->ScreenWidth() - OuterWidth());
        EXPECT_EQ(box.y, 0);
        run.residentKiB = launcher->ResidentKiB();
        ASSERT_GT(run.residentKiB, 0);
        kill(launcher->pid(), SIGTERM);
        EXPECT_EQ(launcher->Wait(5000).exitStatus, 0);
        ASSERT_TRUE(client_->WaitForNoWindow(kTitle, 5000));
    }
    // The buttons and names of 1,990 more entries are some hundreds of KiB; pixels for the whole
    // 40,024-row window would be over 20 MiB.
    long grownKiB = runs[1].residentKiB - runs[0].residentKiB;
    EXPECT_LT(grownKiB, 8 * 1024) << runs[0].residentKiB << " KiB for 10, " << runs[1].residentKiB << " KiB for 2000";
    // Libraries, font and one screen-high column of pixels fit well under 64 MiB (more under the
    // sanitizers, whose shadow memory counts too).
    EXPECT_LT(runs[1].residentKiB, KIVO_RESIDENT_BOUND_MIB * 1024);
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

TEST_F(LauncherX11Test, EveryWayOfEndingItGivesStatusZero)
{
    AddProgram("A.EX2");
    enum class Way { DeleteRequest, CloseBox, Terminate };
    for (Way way : {Way::DeleteRequest, Way::CloseBox, Way::Terminate}) {
        std::unique_ptr<ChildProcess> launcher;
        unsigned long window = StartLauncher(launcher);
        ASSERT_NE(window, 0u);
        WindowBox box = client_->Box(window);
        switch (way) {
        case Way::DeleteRequest:
            client_->SendDeleteWindow(window);
            break;
        case Way::CloseBox:
            // The close box sits at the right end of the title bar.
            client_->Click(box.x + box.width - kBorderWidth - kTitleBarHeight / 2, box.y + kBorderWidth + kTitleBarHeight / 2);
            break;
        case Way::Terminate:
            kill(launcher->pid(), SIGTERM);
            break;
        }
        ChildOutcome ending = launcher->Wait(5000);
        EXPECT_FALSE(ending.timedOut) << static_cast<int>(way);
        EXPECT_EQ(ending.exitStatus, 0) << static_cast<int>(way) << " " << launcher->Errors();
        EXPECT_TRUE(client_->WaitForNoWindow(kTitle, 5000));
    }
}

TEST_F(LauncherX11Test, AClosedStandardErrorLeavesTheConnectionAlone)
{
    AddProgram("A.EX2");
    // The unknown line is reported on standard error, which must not be the display's connection.
    std::string script = root_.dir().WriteFile("events.txt", "no such command\nclose\n");
    std::vector<std::string> environment = Environment();
    environment.push_back("KIVO_EVENTS=" + script);
    ChildOutcome outcome = RunProgram({"/bin/sh", "-c", "exec \"$0\" 2>&-", KIVO_LAUNCHER_PATH}, environment, 10000);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitStatus, 0);
}

} // namespace
} // namespace kivo::test
