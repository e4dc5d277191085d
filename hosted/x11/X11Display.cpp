// The toolkit's display on an X server: the connection, the screen and the event loop's wait.
#include "hosted/x11/X11Display.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "hosted/display/EventWait.h"
#include "hosted/x11/X11Connection.h"
#include "hosted/x11/X11Events.h"
#include "hosted/x11/X11Monitors.h"
#include "hosted/x11/X11Settings.h"
#include "hosted/x11/X11Screenshot.h"
#include "hosted/x11/X11ServerProbe.h"
#include "hosted/x11/X11Window.h"

namespace kivo {
namespace {

// How long after the last notice of changed monitors the windows wait before they follow: a window
// manager takes its own turn in a few milliseconds, even on a loaded machine.
constexpr int64_t kMonitorsSettleMs = 150;

// A refused request is told and the program goes on; what it asked for is then simply missing.
int ReportProtocolError(::Display* display, XErrorEvent* error)
{
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "kivo: the X server refused request %d.%d: %s\n", error->request_code, error->minor_code, text);
    return 0;
}

// Xlib writes the server's reason for a refusal on standard error, and a blank line after it; the
// caller says it in a line of its own, so nothing of Xlib's may come before.
::Display* OpenQuietly(const char* displayName)
{
    int kept = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    int nowhere = kept >= 0 ? open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
    if (nowhere < 0) {
        if (kept >= 0) {
            close(kept);
        }
        return XOpenDisplay(displayName);
    }
    dup2(nowhere, STDERR_FILENO);
    close(nowhere);
    ::Display* display = XOpenDisplay(displayName);
    dup2(kept, STDERR_FILENO);
    close(kept);
    return display;
}

// Whether the library gave up the connection for memory it could not have: it says ENOMEM, and the
// server is still at the other end (a closed one would read as its end here).
bool OutOfMemory(::Display* display, int error)
{
    if (error != ENOMEM) {
        return false;
    }
    char next = 0;
    ssize_t got = recv(ConnectionNumber(display), &next, 1, MSG_PEEK | MSG_DONTWAIT);
    return got > 0 || (got < 0 && errno == EAGAIN);
}

// Without its connection the program can show nothing and hear nothing, so it ends. The library also
// ends the connection itself when it cannot allocate, which is no loss of the server.
int EndOnLostConnection(::Display* display)
{
    if (OutOfMemory(display, errno)) {
        std::fprintf(stderr, "kivo: out of memory for the connection to the X server %s\n", DisplayString(display));
    } else {
        std::fprintf(stderr, "kivo: lost the connection to the X server %s\n", DisplayString(display));
    }
    std::fflush(nullptr);
    _exit(1);
}

class X11Display final : public Display {
public:
    X11Display(const X11Connection& connection, EventWait& wait)
        : connection_(connection)
        , wait_(wait)
    {
    }

    ~X11Display() override
    {
        if (connection_.colormap != 0) {
            XFreeColormap(connection_.display, connection_.colormap);
        }
        XCloseDisplay(connection_.display);
    }

    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    int32_t ScreenWidth() const override { return connection_.monitor.width; }

    int32_t ScreenHeight() const override { return connection_.monitor.height; }

    ScaleFactor Scale() const override { return ScaleFactor::Whole(connection_.scale); }

    std::unique_ptr<DisplayWindow> OpenWindow(const WindowSpec& request) override { return X11Window::Create(connection_, request); }

    bool WaitEvent(DisplayEvent& event, int32_t timeoutMs) override;

    bool Screenshot(const char* path) override { return WriteScreenshot(connection_, path); }

private:
    X11Connection connection_;
    EventWait& wait_;
};

bool X11Display::WaitEvent(DisplayEvent& event, int32_t timeoutMs)
{
    int64_t deadline = DeadlineAfter(timeoutMs);
    for (;;) {
        if (wait_.TakeStop(event)) {
            return true;
        }
        if (!connection_.settings.lookedFor && FindSettingsManager(connection_)) {
            event = DisplayEvent{};
            event.kind = DisplayEvent::Kind::Rescale;
            return true;
        }
        // XPending also sends what is buffered, so the server has every request before the wait.
        while (XPending(connection_.display) > 0) {
            XEvent xevent;
            XNextEvent(connection_.display, &xevent);
            if (TranslateEvent(connection_, xevent, event)) {
                return true;
            }
        }
        // The window manager answers a change of monitors too (it brings windows back onto the screen):
        // the windows follow once it has had its turn, so that its word is not taken for the answer to
        // their move. Their round trips may queue events of their own, which the next pass takes.
        int64_t wakeAt = deadline;
        if (connection_.monitorsChanged) {
            int64_t settled = connection_.monitorsChangedMs + kMonitorsSettleMs;
            if (MonotonicMs() >= settled) {
                FollowMonitors(connection_);
                continue;
            }
            wakeAt = deadline < 0 ? settled : std::min(deadline, settled);
        }
        if (deadline >= 0 && MonotonicMs() >= deadline) {
            return false;
        }
        // A closed connection shows as readable; the XPending above then ends the process.
        // A stop is taken at the top of the next pass.
        WakeUp woken = wait_.WaitFor(ConnectionNumber(connection_.display), POLLIN, wakeAt);
        if (woken.why == Wake::Failed) {
            return false;
        }
    }
}

} // namespace

std::unique_ptr<Display> OpenX11Display(const char* displayName, std::string& reason, EventWait& wait)
{
    X11Connection connection;
    connection.display = OpenQuietly(displayName);
    if (connection.display == nullptr) {
        // Xlib tells the two apart only by what it may have written on standard error.
        reason = XServerListens(displayName, wait) ? "an X server answers there but refuses the connection (see XAUTHORITY)"
                                             : "no X server answers there";
        return nullptr;
    }
    // Programs the toolkit starts must not inherit the connection.
    int fd = ConnectionNumber(connection.display);
    fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
    XSetErrorHandler(ReportProtocolError);
    XSetIOErrorHandler(EndOnLostConnection);
    // Blocks the stop signals now, so that one arriving before the first wait becomes a Quit.
    wait.CatchStopSignals();

    connection.screen = DefaultScreen(connection.display);
    connection.root = RootWindow(connection.display, connection.screen);
    // Two round trips in all: RandR's presence comes back with the atoms, then its version, its
    // monitors and the watch for their changes together.
    AskForRandr(connection.display);
    WatchScaleSettings(connection);
    if (!ChooseVisual(connection)) {
        reason = "the server offers no TrueColor visual";
        XCloseDisplay(connection.display);
        return nullptr;
    }
    WatchKeyboardMapping(connection);
    if (!InternAtoms(connection.display, connection.atoms)) {
        reason = "the server does not answer";
        XCloseDisplay(connection.display);
        return nullptr;
    }
    std::vector<Monitor> monitors;
    StartRandr(connection, monitors);
    connection.monitor = MonitorAmong(connection.display, connection.screen, monitors);
    KeepMonitors(connection, monitors);
    std::unique_ptr<Display> display(new (std::nothrow) X11Display(connection, wait));
    if (display == nullptr) {
        reason = "out of memory";
        XCloseDisplay(connection.display);
    }
    return display;
}

} // namespace kivo
