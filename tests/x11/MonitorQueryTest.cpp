// What the X11 display asks the server about monitors, on servers with RandR 1.5, with Xinerama only
// and with neither: the monitors and their places as the server lays them out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "hosted/x11/X11Monitors.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Clock.h"
#include "tests/x11/XServer.h"

// After the display's headers, whose names Xlib's macros would spoil.
#include <X11/Xlib-xcb.h>
#include <xcb/randr.h>

namespace kivo::test {
namespace {

// A private server started with some arguments, and a connection to it made as the display makes one.
class ServerConnection {
public:
    // A constructor cannot hand back a failure, so it stops early and leaves the reason in error_.
    // Tests must look at Error() before they use the connection.
    explicit ServerConnection(const std::vector<std::string>& extra)
    {
        if (!server_.Start("1024x768x24", 10000, extra)) {
            error_ = server_.Error();
            return;
        }
        connection_.display = XOpenDisplay(server_.Name().c_str());
        if (connection_.display == nullptr) {
            error_ = "cannot connect to " + server_.Name();
            return;
        }
        connection_.screen = DefaultScreen(connection_.display);
        connection_.root = RootWindow(connection_.display, connection_.screen);
    }

    // The body runs before the members are destroyed, so the connection is closed while server_
    // still exists. Xlib ends the whole process when it finds its server gone.
    ~ServerConnection()
    {
        if (connection_.display != nullptr) {
            XCloseDisplay(connection_.display);
        }
    }

    // A copy would close the same display a second time.
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    const std::string& Error() const { return error_; }
    X11Connection& connection() { return connection_; }

    // Runs xrandr as a client of its own, so the server's monitors change from outside the
    // connection under test. A failure returns from this helper and marks the test failed, but the
    // caller goes on.
    void Xrandr(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), XServer::FindOnPath("xrandr"));
        ChildOutcome outcome = RunProgram(arguments, {"DISPLAY=" + server_.Name()});
        ASSERT_EQ(outcome.exitStatus, 0) << outcome.errors;
    }

    // Whether one of RandR's notices comes within timeoutMs.
    bool RandrNoticeCame(int timeoutMs)
    {
        long long deadline = NowMs() + timeoutMs;
        while (NowMs() < deadline) {
            // XNextEvent blocks on an empty queue, so it is called just when XPending has counted
            // an event; that keeps the time limit. Events that are not RandR's are dropped on the
            // way.
            while (XPending(connection_.display) > 0) {
                XEvent event;
                XNextEvent(connection_.display, &event);
                if (TakeRandrChange(connection_.randrEventBase, event)) {
                    return true;
                }
            }
            usleep(5000);
        }
        return false;
    }

private:
    XServer server_;
    X11Connection connection_;
    std::string error_;
};

class MonitorQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (XServer::FindOnPath("Xvfb").empty() || XServer::FindOnPath("xrandr").empty()) {
            GTEST_SKIP() << "Xvfb or xrandr not found: skipped";
        }
    }
};

TEST_F(MonitorQueryTest, RandrListsEveryMonitorWithItsPlaceAndThePrimary)
{
    ServerConnection server({});
    ASSERT_TRUE(server.Error().empty()) << server.Error();
    X11Connection& connection = server.connection();
    // A monitor of 400 by 300 pixels, 100 by 80 millimetres, at (600, 50), tied to no output. It
    // is set before StartRandr so that the first list already holds it beside the screen's own.
    server.Xrandr({"--setmonitor", "side", "400/100x300/80+600+50", "none"});
    AskForRandr(connection.display);
    std::vector<Monitor> monitors;
    StartRandr(connection, monitors);
    EXPECT_TRUE(connection.randrMonitors);
    EXPECT_GE(connection.randrEventBase, 0);
    ASSERT_EQ(monitors.size(), 2u);
    // The order of the list is not relied on: the width of 400 tells the added monitor from the
    // one 1024 wide, and 1 - side is the other.
    int side = monitors[0].bounds.width == 400 ? 0 : 1;
    EXPECT_EQ(monitors[side].bounds.x, 600);
    EXPECT_EQ(monitors[side].bounds.y, 50);
    EXPECT_EQ(monitors[side].bounds.height, 300);
    EXPECT_FALSE(monitors[side].primary);
    EXPECT_EQ(monitors[1 - side].bounds.width, 1024);
    EXPECT_EQ(monitors[1 - side].bounds.height, 768);

    // Asked again, RandR tells of the monitors as they are now.
    server.Xrandr({"--delmonitor", "side"});
    std::vector<Monitor> now;
    // Fills a fresh list, so the count of 1 shows that the deleted monitor is gone from the
    // server's answer and not merely from the old list.
    EXPECT_TRUE(ListRandrMonitors(connection, now));
    EXPECT_EQ(now.size(), 1u);
}

// RandR tells the screen's size as its rotated monitor sees it; Xlib's screen takes it the right way
// round once the notice has been read.
TEST_F(MonitorQueryTest, ANoticeOfANewScreenSizeIsXlibsOnceRead)
{
    ServerConnection server({});
    ASSERT_TRUE(server.Error().empty()) << server.Error();
    X11Connection& connection = server.connection();
    AskForRandr(connection.display);
    std::vector<Monitor> monitors;
    StartRandr(connection, monitors);
    ASSERT_GE(connection.randrEventBase, 0);
    struct Case {
        const char* what;
        uint16_t rotation;
        int width;
        int height;
    };
    // Both notices say 800 by 600. Upright, Xlib must take that as it is; turned by 90 degrees, it
    // must swap the sides to 600 by 800.
    const Case cases[] = {
        {"upright", XCB_RANDR_ROTATION_ROTATE_0, 800, 600},
        {"turned", XCB_RANDR_ROTATION_ROTATE_90, 600, 800},
    };
    // Sent to a window of the test's own, the notice comes back to it alone.
    Window target = XCreateSimpleWindow(connection.display, connection.root, 0, 0, 1, 1, 0, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        xcb_randr_screen_change_notify_event_t notice{};
        // An extension's event numbers are given out by the server, so the type is RandR's base
        // plus the number of the notice. That is why the test stops earlier when the base is
        // negative.
        notice.response_type = static_cast<uint8_t>(connection.randrEventBase + XCB_RANDR_SCREEN_CHANGE_NOTIFY);
        notice.rotation = static_cast<uint8_t>(c.rotation);
        notice.root = static_cast<xcb_window_t>(connection.root);
        notice.request_window = static_cast<xcb_window_t>(target);
        notice.width = 800;
        notice.height = 600;
        notice.mwidth = 200;
        notice.mheight = 150;
        // The request that creates the window may still sit in Xlib's buffer; it has to reach the
        // server before the event that names the window.
        XFlush(connection.display);
        xcb_connection_t* xcb = XGetXCBConnection(connection.display);
        // With an empty event mask the server delivers the event to the client that created the
        // window, which is this connection.
        xcb_send_event(xcb, 0, static_cast<xcb_window_t>(target), 0, reinterpret_cast<const char*>(&notice));
        xcb_flush(xcb);
        EXPECT_TRUE(server.RandrNoticeCame(3000));
        // DisplayWidth reads Xlib's own record and asks the server nothing. The real screen was
        // never resized, so the new numbers can come from the notice alone.
        EXPECT_EQ(DisplayWidth(connection.display, connection.screen), c.width);
        EXPECT_EQ(DisplayHeight(connection.display, connection.screen), c.height);
    }
}

TEST_F(MonitorQueryTest, WithoutRandrXineramasFirstScreenElseTheWholeScreen)
{
    struct Case {
        const char* what;
        std::vector<std::string> extra;
        bool xinerama;
    };
    // RandR is switched off in both cases. The first server has a second screen of 640 by 480, so
    // 1024 by 768 must be the size of the first one; the second server has a single screen, which
    // is taken whole.
    const Case cases[] = {
        {"Xinerama on", {"-extension", "RANDR", "+xinerama", "-screen", "1", "640x480x24"}, true},
        {"Xinerama present but off", {"-extension", "RANDR"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServerConnection server(c.extra);
        ASSERT_TRUE(server.Error().empty()) << server.Error();
        X11Connection& connection = server.connection();
        AskForRandr(connection.display);
        std::vector<Monitor> monitors;
        StartRandr(connection, monitors);
        // The base of -1 marks a server without RandR, and the list stays empty, so the choice of
        // a monitor has to come from Xinerama or from the screen.
        EXPECT_EQ(connection.randrEventBase, -1);
        EXPECT_FALSE(connection.randrMonitors);
        EXPECT_TRUE(monitors.empty());
        Rect first;
        EXPECT_EQ(FirstXineramaScreen(connection.display, first), c.xinerama);
        if (c.xinerama) {
            EXPECT_EQ(first.width, 1024);
            EXPECT_EQ(first.height, 768);
        }
        // The same size is expected either way: from Xinerama's first screen when it is on, and
        // from the whole screen when it is off.
        Rect chosen = ChooseMonitor(connection);
        EXPECT_EQ(chosen.width, 1024);
        EXPECT_EQ(chosen.height, 768);
    }
}

} // namespace
} // namespace kivo::test
