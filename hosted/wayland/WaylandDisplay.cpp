// The toolkit's display on a Wayland compositor: the connection, the screen and the event loop's wait.
#include "hosted/wayland/WaylandDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/un.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <wayland-client.h>

#include "hosted/display/EventWait.h"
#include "hosted/wayland/WaylandConnection.h"
#include "hosted/wayland/WaylandWindow.h"

namespace kivo {
namespace {

class WaylandDisplay final : public Display {
public:
    WaylandDisplay(std::unique_ptr<WaylandConnection> connection, EventWait& wait)
        : connection_(std::move(connection))
        , wait_(wait)
    {
    }

    ~WaylandDisplay() override
    {
        wl_display* display = connection_->display;
        connection_.reset();
        wl_display_disconnect(display);
    }

    WaylandDisplay(const WaylandDisplay&) = delete;
    WaylandDisplay& operator=(const WaylandDisplay&) = delete;

    int32_t ScreenWidth() const override { return connection_->screenWidth; }
    int32_t ScreenHeight() const override { return connection_->screenHeight; }
    ScaleFactor Scale() const override { return connection_->scale; }

    std::unique_ptr<DisplayWindow> OpenWindow(const WindowSpec& request) override
    {
        return WaylandWindow::Create(*connection_, request);
    }

    bool WaitEvent(DisplayEvent& event, int32_t timeoutMs) override;

    // A client cannot read the screen here; the newest window's last frame stands for it.
    bool Screenshot(const char* path) override
    {
        return !connection_->windows.empty() && connection_->windows.back()->WriteFrame(path);
    }

private:
    std::unique_ptr<WaylandConnection> connection_;
    EventWait& wait_;
};

bool WaylandDisplay::WaitEvent(DisplayEvent& event, int32_t timeoutMs)
{
    int64_t deadline = DeadlineAfter(timeoutMs);
    wl_display* display = connection_->display;
    bool read = false;
    // The first wait comes after the first frame, which thus never waits for the keymap's trial.
    connection_->input.BeginKeymapTrial();
    for (;;) {
        if (wait_.TakeStop(event)) {
            return true;
        }
        int64_t now = MonotonicMs();
        connection_->input.EndOverdueTrial(now);
        connection_->input.Repeat(now);
        if (wl_display_dispatch_pending(display) < 0) {
            EndOnLostConnection(display);
        }
        if (!connection_->events.empty()) {
            event = connection_->events.front();
            connection_->events.pop_front();
            return true;
        }
        // Even without time to wait, what has come is read once.
        if (deadline >= 0 && MonotonicMs() >= deadline && read) {
            return false;
        }
        int64_t until = deadline;
        for (int64_t due : {connection_->input.NextRepeatMs(), connection_->input.KeymapDeadlineMs()}) {
            if (due >= 0 && (until < 0 || due < until)) {
                until = due;
            }
        }
        // Keys wait for the keymap's trial, which answers within milliseconds: its answer is waited for
        // first, what was asked for sent meanwhile.
        if (int trial = connection_->input.TrialKeysWaitFor(); trial >= 0) {
            wl_display_flush(display);
            if (wait_.WaitFor(trial, POLLIN, until).why == Wake::Ready) {
                connection_->input.TakeTrialAnswer();
            }
            read = true;
            continue;
        }
        // A stop is taken at the top of the next pass.
        Answer answer = ReadEvents(*connection_, until);
        if (answer == Answer::Lost) {
            EndOnLostConnection(display);
        }
        read = answer != Answer::Stop;
    }
}

// Whether the socket that `named` (or the library's default) stands for has a path a socket address
// can hold; the library would say otherwise on standard error, beside our own line.
bool SocketPathFits(const char* named)
{
    if (std::getenv("WAYLAND_SOCKET") != nullptr) {
        return true;
    }
    const char* name = named != nullptr ? named : std::getenv("WAYLAND_DISPLAY");
    name = name != nullptr ? name : "wayland-0";
    size_t length = std::strlen(name);
    if (name[0] != '/') {
        const char* folder = std::getenv("XDG_RUNTIME_DIR");
        length += folder != nullptr ? std::strlen(folder) + 1 : 0;
    }
    return length < sizeof(sockaddr_un::sun_path);
}

// The library's own lines (a protocol error the compositor names, a broken connection) would come
// beside ours, which say what it means for the program; and the compositor's words do not reach the
// terminal unescaped.
void DropLibraryLine(const char*, va_list) {}

} // namespace

DisplayOpening OpenWaylandDisplay(const char* named, bool mayGiveWay, EventWait& wait)
{
    DisplayOpening opening;
    std::unique_ptr<WaylandConnection> connection(new (std::nothrow) WaylandConnection(wait));
    if (connection == nullptr) {
        opening.reason = "out of memory";
        return opening;
    }
    if (!SocketPathFits(named)) {
        opening.reason = "the name is longer than a socket path can be";
        return opening;
    }
    wl_log_set_handler_client(DropLibraryLine);
    connection->display = wl_display_connect(named);
    if (connection->display == nullptr) {
        opening.reason = "no compositor answers there";
        return opening;
    }
    // Programs the toolkit starts must not inherit the connection.
    int fd = wl_display_get_fd(connection->display);
    fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
    // Blocks the stop signals now, so that one arriving before the first wait becomes a Quit; every
    // wait from the first answer on goes through the one wait, which ends at once on a stop.
    wait.CatchStopSignals();
    connection->wait = &wait;
    auto fail = [&](std::string reason) {
        wl_display* display = connection->display;
        connection.reset();
        wl_display_disconnect(display);
        opening.reason = std::move(reason);
        return std::move(opening);
    };
    // Why a wait of the start did not bring what it waited for; "" for a stop signal.
    auto unanswered = [&](Answer answer) {
        opening.stopped = answer == Answer::Stop;
        if (answer == Answer::Late) {
            return fail("the compositor did not answer within 2 s");
        }
        if (answer == Answer::Lost && wl_display_get_error(connection->display) == EPROTO) {
            return fail("the compositor refused a request and ended the connection");
        }
        return fail(answer == Answer::Lost ? "the compositor ended the connection" : "");
    };
    Answer answer = BindGlobals(*connection);
    if (answer != Answer::Came) {
        return unanswered(answer);
    }
    if (connection->compositor == nullptr || connection->shm == nullptr) {
        return fail("the compositor offers no surfaces or shared memory");
    }
    if (connection->layerShell == nullptr) {
        if (connection->wmBase == nullptr) {
            return fail("the compositor offers neither layer-shell nor xdg-shell");
        }
        // Without layers the compositor cannot place the window; XWayland's X server can.
        if (mayGiveWay) {
            opening.givesWay = true;
            return fail("the compositor cannot place windows (it has no layer-shell)");
        }
        opening.notice = "the Wayland compositor cannot place windows (it has no layer-shell); the window goes where the compositor puts it";
    }
    answer = MeasureScreen(*connection);
    if (answer != Answer::Came) {
        return unanswered(answer);
    }
    std::string unusable = SettleScreen(*connection);
    if (!unusable.empty()) {
        return fail(unusable);
    }
    opening.display.reset(new (std::nothrow) WaylandDisplay(std::move(connection), wait));
    if (opening.display == nullptr) {
        opening.reason = "out of memory";
    }
    return opening;
}

} // namespace kivo
