// The launcher as an ordinary window on a compositor without layers (a private headless mutter): a
// drag on its title bar asks the compositor to move it, with the serial of the press; a click does not.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "hosted/toolkit/FrameMetrics.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Clock.h"
#include "tests/support/KivoRoot.h"
#include "tests/wayland/MutterPointer.h"
#include "tests/wayland/TracedLauncher.h"

namespace kivo::test {
namespace {

// What the protocol log (WAYLAND_DEBUG) tells of the pointer over the launcher's surface.
struct PointerLog {
    bool inside = false;
    double x = 0;
    double y = 0;
    // The serial of the last left-button press, and of the last move the launcher asked for; "".
    std::string pressSerial;
    std::string moveSerial;
    int moves = 0;
};

PointerLog ReadPointerLog(const std::string& log)
{
    PointerLog read;
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find('\n', at);
        std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? log.size() : end + 1;
        size_t call = line.find("wl_pointer@");
        char serial[32] = {};
        unsigned button = 0;
        unsigned state = 0;
        if (call != std::string::npos && line.find(".enter(", call) != std::string::npos) {
            read.inside = std::sscanf(line.c_str() + line.find(".enter(", call), ".enter(%*u, wl_surface@%*u, %lf, %lf)", &read.x, &read.y) == 2;
        } else if (call != std::string::npos && line.find(".leave(", call) != std::string::npos) {
            read.inside = false;
        } else if (call != std::string::npos && line.find(".motion(", call) != std::string::npos) {
            std::sscanf(line.c_str() + line.find(".motion(", call), ".motion(%*u, %lf, %lf)", &read.x, &read.y);
        } else if (call != std::string::npos && line.find(".button(", call) != std::string::npos &&
                   std::sscanf(line.c_str() + line.find(".button(", call), ".button(%31[0-9], %*u, %u, %u)", serial, &button, &state) == 3 &&
                   button == 0x110 && state == 1) {
            read.pressSerial = serial;
        } else if (line.find("-> xdg_toplevel@") != std::string::npos && line.find(".move(wl_seat@") != std::string::npos &&
                   std::sscanf(line.c_str() + line.find(".move("), ".move(wl_seat@%*u, %31[0-9])", serial) == 1) {
            read.moveSerial = serial;
            ++read.moves;
        }
    }
    return read;
}

class TitleBarDragTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string missing = MutterPointer::Missing();
        if (!missing.empty()) {
            GTEST_SKIP() << missing << ": a drag on mutter not tried";
        }
        if (!mutter_.Start()) {
            GTEST_SKIP() << "mutter with a remote desktop does not start here: "
                         << mutter_.Error().substr(0, mutter_.Error().find('\n', 40));
        }
        root_.AddProgram("A.EX2", "#!/bin/sh\n");
        output_ = root_.dir().MakeDir("output");
    }

    // The pointer's surface position once it rests over the launcher, found by sweeping the screen
    // (where the compositor put the window is not told to clients); false when it never is.
    bool FindWindow(ChildProcess& launcher, PointerLog& found)
    {
        if (!mutter_.Move(-4000, -4000)) {
            return false;
        }
        // Steps smaller than the window, so that one of them lands on it.
        for (int row = 0; row < 1024 / 40 + 1; ++row) {
            for (int column = 0; column < 1280 / 64 + 1; ++column) {
                if (!mutter_.Move(64, 0)) {
                    return false;
                }
                long long deadline = NowMs() + 15;
                while (!ReadPointerLog(launcher.Errors()).inside && NowMs() < deadline) {
                    usleep(2000);
                }
                // Still there once the events have settled.
                usleep(50000);
                found = ReadPointerLog(launcher.Errors());
                if (found.inside) {
                    return true;
                }
            }
            if (!mutter_.Move(-4000, 40)) {
                return false;
            }
        }
        return false;
    }

    // Moves the pointer to a surface position and waits until the launcher has heard it.
    bool MoveTo(ChildProcess& launcher, double x, double y)
    {
        PointerLog now = ReadPointerLog(launcher.Errors());
        if (!mutter_.Move(x - now.x, y - now.y)) {
            return false;
        }
        long long deadline = NowMs() + 3000;
        while (NowMs() < deadline) {
            now = ReadPointerLog(launcher.Errors());
            if (now.inside && now.x == x && now.y == y) {
                return true;
            }
            usleep(5000);
        }
        return false;
    }

    MutterPointer mutter_;
    KivoRoot root_;
    std::string output_;
};

TEST_F(TitleBarDragTest, ADragAsksTheCompositorToMoveTheWindowAndAClickDoesNot)
{
    std::unique_ptr<ChildProcess> traced = StartTracedLauncher(KIVO_LAUNCHER_PATH, root_, mutter_.Environment(), output_);
    ChildProcess& launcher = *traced;
    ASSERT_TRUE(launcher.started()) << launcher.failure();
    PointerLog found;
    ASSERT_TRUE(FindWindow(launcher, found)) << "the pointer never came over the window\n" << mutter_.Error();
    ASSERT_TRUE(MoveTo(launcher, 30, kBorderWidth + kTitleBarHeight / 2)) << mutter_.Error();

    ASSERT_TRUE(mutter_.Button(true));
    ASSERT_TRUE(mutter_.Button(false));
    usleep(300000);
    EXPECT_EQ(ReadPointerLog(launcher.Errors()).moves, 0) << "a click without a drag asked for a move";

    ASSERT_TRUE(mutter_.Button(true));
    for (int step = 0; step < 4; ++step) {
        ASSERT_TRUE(mutter_.Move(-10, 5));
        usleep(20000);
    }
    long long deadline = NowMs() + 3000;
    while (ReadPointerLog(launcher.Errors()).moves == 0 && NowMs() < deadline) {
        usleep(10000);
    }
    ASSERT_TRUE(mutter_.Button(false));
    PointerLog dragged = ReadPointerLog(launcher.Errors());
    EXPECT_EQ(dragged.moves, 1);
    EXPECT_FALSE(dragged.pressSerial.empty());
    EXPECT_EQ(dragged.moveSerial, dragged.pressSerial);
    // The window went with the pointer, which would have left it by now had it stayed.
    usleep(100000);
    size_t heard = launcher.Errors().size();
    ASSERT_TRUE(mutter_.Move(1, 0));
    deadline = NowMs() + 2000;
    while (launcher.Errors().find(".motion(", heard) == std::string::npos && NowMs() < deadline) {
        usleep(10000);
    }
    PointerLog after = ReadPointerLog(launcher.Errors());
    EXPECT_TRUE(after.inside) << "the window stayed where it was";
    ASSERT_TRUE(launcher.Running()) << launcher.Errors().substr(launcher.Errors().size() > 2000 ? launcher.Errors().size() - 2000 : 0);
    launcher.Signal(SIGTERM);
    EXPECT_EQ(launcher.Wait(5000).exitStatus, 0);
}

} // namespace
} // namespace kivo::test
