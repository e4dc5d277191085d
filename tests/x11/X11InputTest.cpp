// Input on the X11 display: exposures, pointer, keys, close requests, stop signals and a lost server.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/x11/X11DisplayFixture.h"

namespace kivo::test {
namespace {

using Kind = DisplayEvent::Kind;

TEST_F(X11DisplayTest, FirstExposureIsOneEventForTheWholeWindow)
{
    WindowSpec request;
    request.bounds = Rect{100, 100, 80, 60};
    std::unique_ptr<DisplayWindow> window = display_->OpenWindow(request);
    std::vector<DisplayEvent> exposures;
    for (const DisplayEvent& event : Collect(*display_, 300)) {
        if (event.kind == Kind::Expose) {
            exposures.push_back(event);
        }
    }
    ASSERT_EQ(exposures.size(), 1u);
    EXPECT_EQ(exposures[0].area.x, 0);
    EXPECT_EQ(exposures[0].area.y, 0);
    EXPECT_EQ(exposures[0].area.width, 80);
    EXPECT_EQ(exposures[0].area.height, 60);
}

// A frame drawn right after the map answers the map's exposure only when it covers the whole window;
// what is uncovered later is exposed all the same.
TEST_F(X11DisplayTest, AWholeFrameShownAfterTheMapAnswersItsExposure)
{
    struct Case {
        const char* what;
        Rect shown;
        size_t exposures;
    };
    const Case cases[] = {
        {"the whole window", Rect{0, 0, 80, 60}, 0},
        {"a part of it", Rect{0, 0, 80, 30}, 1},
    };
    for (const Case& c : cases) {
        WindowSpec request;
        request.bounds = Rect{100, 100, 80, 60};
        std::unique_ptr<DisplayWindow> window = display_->OpenWindow(request);
        ASSERT_NE(window, nullptr);
        Canvas canvas;
        ASSERT_TRUE(canvas.Reset(window->Visible()));
        canvas.Fill(canvas.Area(), 0xFF112233);
        window->Present(canvas, c.shown);
        size_t exposures = 0;
        for (const DisplayEvent& event : Collect(*display_, 300)) {
            exposures += event.kind == Kind::Expose ? 1 : 0;
        }
        EXPECT_EQ(exposures, c.exposures) << c.what;

        client_->Cover(90, 120, 30, 10);
        std::optional<DisplayEvent> exposed = WaitFor(*display_, Kind::Expose);
        ASSERT_TRUE(exposed.has_value()) << c.what;
        EXPECT_EQ(exposed->area.y, 20) << c.what;
        EXPECT_EQ(exposed->area.height, 10) << c.what;
    }
}

TEST_F(X11DisplayTest, UncoveredPartIsExposedAgain)
{
    std::unique_ptr<DisplayWindow> window = OpenShown(Rect{100, 100, 80, 60});
    client_->Cover(90, 120, 30, 10);
    std::optional<DisplayEvent> exposed = WaitFor(*display_, Kind::Expose);
    ASSERT_TRUE(exposed.has_value());
    EXPECT_EQ(exposed->area.x, 0);
    EXPECT_EQ(exposed->area.y, 20);
    EXPECT_EQ(exposed->area.width, 20);
    EXPECT_EQ(exposed->area.height, 10);
}

TEST_F(X11DisplayTest, PointerGivesMouseEventsInWindowCoordinates)
{
    ASSERT_TRUE(client_->CanFakeInput());
    std::unique_ptr<DisplayWindow> window = OpenShown(Rect{300, 200, 100, 50});
    client_->Click(305, 206);
    std::optional<DisplayEvent> down = WaitFor(*display_, Kind::MouseDown);
    ASSERT_TRUE(down.has_value());
    EXPECT_EQ(down->x, 5);
    EXPECT_EQ(down->y, 6);
    EXPECT_EQ(down->button, 1);
    std::optional<DisplayEvent> up = WaitFor(*display_, Kind::MouseUp);
    ASSERT_TRUE(up.has_value());
    EXPECT_EQ(up->x, 5);

    client_->MovePointer(350, 240);
    std::optional<DisplayEvent> moved = WaitFor(*display_, Kind::MouseMove);
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->x, 50);
    EXPECT_EQ(moved->y, 40);

    // Leaving is a move to outside, so hovering ends.
    client_->MovePointer(10, 10);
    std::optional<DisplayEvent> left = WaitFor(*display_, Kind::MouseMove);
    ASSERT_TRUE(left.has_value());
    EXPECT_FALSE((Rect{0, 0, 100, 50}.Contains(left->x, left->y)));
}

TEST_F(X11DisplayTest, WheelStepsPressNothing)
{
    ASSERT_TRUE(client_->CanFakeInput());
    std::unique_ptr<DisplayWindow> window = OpenShown(Rect{300, 200, 100, 50});
    client_->Click(310, 210, 4);
    client_->Click(310, 210, 5);
    for (const DisplayEvent& event : Collect(*display_, 200)) {
        EXPECT_NE(event.kind, Kind::MouseDown);
        EXPECT_NE(event.kind, Kind::MouseUp);
    }
}

TEST_F(X11DisplayTest, KeysArriveAsTheToolkitsKeys)
{
    ASSERT_TRUE(client_->CanFakeInput());
    std::unique_ptr<DisplayWindow> window = OpenShown(Rect{300, 200, 100, 50});
    // Keys go where the pointer is while the server's focus follows it.
    client_->MovePointer(320, 220);
    struct Case {
        const char* keysym;
        bool shift;
        Key key;
    };
    const Case cases[] = {
        {"Tab", false, Key::Tab},     {"Tab", true, Key::Tab},       {"Return", false, Key::Enter}, {"KP_Enter", false, Key::Enter},
        {"space", false, Key::Space}, {"Escape", false, Key::Escape}, {"Up", false, Key::Up},       {"Down", false, Key::Down},
        {"Left", false, Key::Left},   {"Right", false, Key::Right},   {"Home", false, Key::Home},   {"End", false, Key::End},
        {"a", false, Key::Other},
    };
    for (const Case& c : cases) {
        client_->PressKey(c.keysym, c.shift);
        std::optional<DisplayEvent> down;
        // Shift itself comes first as a key of its own.
        do {
            down = WaitFor(*display_, Kind::KeyDown);
        } while (down.has_value() && c.shift && down->key == Key::Other && c.key != Key::Other);
        ASSERT_TRUE(down.has_value()) << c.keysym;
        EXPECT_EQ(down->key, c.key) << c.keysym;
        EXPECT_EQ(down->shift, c.shift) << c.keysym;
        std::optional<DisplayEvent> up = WaitFor(*display_, Kind::KeyUp);
        ASSERT_TRUE(up.has_value()) << c.keysym;
        EXPECT_EQ(up->key, c.key) << c.keysym;
        Collect(*display_, 30);
    }
}

// Some layouts give the Tab key ISO_Left_Tab as its first symbol; it is Shift+Tab. Binding it anew
// also tests that a changed keyboard mapping is read again.

TEST_F(X11DisplayTest, LeftTabIsShiftTab)
{
    ASSERT_TRUE(client_->CanFakeInput());
    std::unique_ptr<DisplayWindow> window = OpenShown(Rect{300, 200, 100, 50});
    client_->MovePointer(320, 220);
    // The keyboard mapping is read on the first key, before it changes.
    client_->PressKey("a");
    ASSERT_TRUE(WaitFor(*display_, Kind::KeyUp).has_value());
    int keycode = client_->BindSpareKey("ISO_Left_Tab");
    ASSERT_NE(keycode, 0);
    client_->PressKeycode(keycode);
    std::optional<DisplayEvent> down = WaitFor(*display_, Kind::KeyDown);
    client_->UnbindKey(keycode);
    ASSERT_TRUE(down.has_value());
    EXPECT_EQ(down->key, Key::Tab);
    EXPECT_TRUE(down->shift);
}

// A user who switches the layout while the launcher runs (here Caps Lock made an Escape key) gets
// keys read by the new one.

TEST_F(X11DisplayTest, NewKeyboardLayoutIsFollowed)
{
    std::string setxkbmap = XServer::FindOnPath("setxkbmap");
    if (setxkbmap.empty()) {
        GTEST_SKIP() << "setxkbmap not found";
    }
    ASSERT_TRUE(client_->CanFakeInput());
    std::unique_ptr<DisplayWindow> window = OpenShown(Rect{300, 200, 100, 50});
    client_->MovePointer(320, 220);
    int capsLock = client_->KeycodeOf("Caps_Lock");
    ASSERT_NE(capsLock, 0);
    client_->PressKeycode(capsLock);
    std::optional<DisplayEvent> before = WaitFor(*display_, Kind::KeyDown);
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->key, Key::Other);
    ChildOutcome changed = RunProgram({setxkbmap, "-display", server_.Name(), "-option", "caps:escape"}, {}, 10000);
    ASSERT_EQ(changed.exitStatus, 0) << changed.errors;
    client_->PressKeycode(capsLock);
    std::optional<DisplayEvent> after = WaitFor(*display_, Kind::KeyDown);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->key, Key::Escape);
}

TEST_F(X11DisplayTest, WindowManagersCloseRequestIsClose)
{
    std::unique_ptr<DisplayWindow> window = OpenShown(Rect{0, 0, 30, 30}, "Closing");
    unsigned long id = client_->WaitForWindow("Closing", 2000);
    ASSERT_NE(id, 0u);
    client_->SendDeleteWindow(id);
    EXPECT_TRUE(WaitFor(*display_, Kind::Close).has_value());
}

TEST_F(X11DisplayTest, StopSignalsArriveAsQuit)
{
    for (int signal : {SIGTERM, SIGINT}) {
        raise(signal);
        std::optional<DisplayEvent> quit = WaitFor(*display_, Kind::Quit, 2000);
        EXPECT_TRUE(quit.has_value()) << signal;
    }
}

TEST_F(X11DisplayTest, WaitEndsWhenTimeRunsOut)
{
    DisplayEvent event;
    long long start = NowMs();
    EXPECT_FALSE(display_->WaitEvent(event, 100));
    long long took = NowMs() - start;
    EXPECT_GE(took, 90);
    EXPECT_LT(took, 2000);
}

TEST_F(X11DisplayTest, DescriptorsItOpensAreCloseOnExec)
{
    // A second display beside the first, so that its connection cannot reuse a number seen before.
    std::set<int> before = OpenDescriptors();
    std::unique_ptr<Display> second = OpenX11(server_.Name(), wait_);
    ASSERT_NE(second, nullptr);
    std::set<int> after = OpenDescriptors();
    int added = 0;
    for (int fd : after) {
        if (before.count(fd) == 0) {
            int flags = fcntl(fd, F_GETFD);
            if (flags >= 0) {
                ++added;
                EXPECT_NE(flags & FD_CLOEXEC, 0) << "descriptor " << fd;
            }
        }
    }
    EXPECT_GE(added, 1);
}

TEST_F(X11DisplayTest, LostConnectionEndsTheProcessWithStatusOne)
{
    // The test's own connections go first: closing them once the server is gone would end this process.
    display_.reset();
    client_.reset();
    pid_t serverPid = server_.Pid();
    ChildOutcome outcome = RunInChild(
        [&] {
            EventWait wait;
            std::unique_ptr<Display> display = OpenX11(server_.Name(), wait);
            if (display == nullptr) {
                std::printf("no display\n");
                return;
            }
            WindowSpec request;
            request.bounds = Rect{0, 0, 10, 10};
            std::unique_ptr<DisplayWindow> window = display->OpenWindow(request);
            DisplayEvent event;
            display->WaitEvent(event, 200);
            kill(serverPid, SIGKILL);
            for (int i = 0; i < 20; ++i) {
                display->WaitEvent(event, 250);
            }
            std::printf("went on without its server\n");
        },
        10000);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.output;
    EXPECT_EQ(outcome.errors, "kivo: lost the connection to the X server " + server_.Name() + "\n");
}

// A 16-bit screen stores 5-6-5 pixels, which the canvas must be converted to and read back from.

} // namespace
} // namespace kivo::test
