// Without libdbus, so that a session that says no to assistive technology (most do) never maps it: the
// session's switches, read over the bus's socket.
#include "hosted/accessibility/StatusProbe.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "hosted/accessibility/BusWire.h"
#include "hosted/display/EventWait.h"

namespace kivo {

namespace {

// A bus that keeps changing its switches while it is asked gets no more questions than this.
constexpr int kAskings = 4;
// Reads of a watched connection one wake takes at most.
constexpr int kWatchReads = 16;

// Only the switches' changes, from the service that holds them, and that service coming (again).
constexpr const char* kStatusChanges[] = {
    "type='signal',sender='org.a11y.Bus',path='/org/a11y/bus',interface='org.freedesktop.DBus.Properties',"
    "member='PropertiesChanged',arg0='org.a11y.Status'",
    "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',member='NameOwnerChanged',"
    "arg0='org.a11y.Bus'",
};

// The socket and what has come on it, within one deadline.
class ProbeConnection {
public:
    ProbeConnection(int fd, int64_t deadlineMs, EventWait& wait)
        : fd_(fd)
        , deadlineMs_(deadlineMs)
        , wait_(wait)
    {
    }

    bool Send(const std::string& bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<size_t>(n);
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return false;
            } else if (!Wait(POLLOUT)) {
                return false;
            }
        }
        return true;
    }

    // The greeting's answer line, without its CR LF.
    bool Line(std::string& line)
    {
        size_t end = 0;
        while ((end = buffer_.find("\r\n")) == std::string::npos) {
            if (buffer_.size() > 512 || !Receive()) {
                return false;
            }
        }
        line = buffer_.substr(0, end);
        buffer_.erase(0, end + 2);
        return true;
    }

    // The next reply or error; signals and anything else the bus sends are passed over, and the
    // signals counted.
    bool Reply(WireMessage& reply)
    {
        for (;;) {
            buffer_.erase(0, taken_);
            taken_ = 0;
            long length = NextMessage(reinterpret_cast<const uint8_t*>(buffer_.data()), buffer_.size(), reply);
            if (length < 0) {
                return false;
            }
            if (length == 0) {
                if (!Receive()) {
                    return false;
                }
                continue;
            }
            taken_ = static_cast<size_t>(length);
            if (reply.type == kMethodReturn || reply.type == kError) {
                return true;
            }
            signals_ += reply.type == kSignal ? 1 : 0;
        }
    }

    int Signals() const { return signals_; }

    // What came after the last reply.
    std::string Rest() const { return buffer_.substr(taken_); }

private:
    bool Wait(short events)
    {
        return MonotonicMs() < deadlineMs_ && wait_.WaitFor(fd_, events, deadlineMs_).why == Wake::Ready;
    }

    bool Receive()
    {
        char chunk[4096];
        for (;;) {
            ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
            if (n > 0) {
                buffer_.append(chunk, static_cast<size_t>(n));
                return true;
            }
            if (n == 0 || (errno != EAGAIN && errno != EINTR) || !Wait(POLLIN)) {
                return false;
            }
        }
    }

    int fd_;
    int64_t deadlineMs_;
    EventWait& wait_;
    std::string buffer_;
    size_t taken_ = 0;
    int signals_ = 0;
};

// One switch: on, off (an error answer says the service is not there), or no answer.
StatusAnswer ReadSwitch(ProbeConnection& bus, uint32_t serial, const char* name)
{
    std::string get = MethodCall(serial, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
        "org.a11y.Status", name);
    WireMessage reply;
    bool value = false;
    if (!bus.Send(get) || !bus.Reply(reply)) {
        return StatusAnswer::NoAnswer;
    }
    if (reply.type == kError) {
        return StatusAnswer::Off;
    }
    if (!ReplyBoolean(reply, value)) {
        return StatusAnswer::CannotTell;
    }
    return value ? StatusAnswer::On : StatusAnswer::Off;
}

StatusAnswer ReadSwitches(ProbeConnection& bus, uint32_t& serial)
{
    StatusAnswer enabled = ReadSwitch(bus, serial++, "IsEnabled");
    return enabled != StatusAnswer::Off ? enabled : ReadSwitch(bus, serial++, "ScreenReaderEnabled");
}

StatusAnswer Converse(ProbeConnection& bus, bool watch)
{
    std::string uid = std::to_string(geteuid());
    std::string greeting("\0AUTH EXTERNAL ", 15);
    static const char kHex[] = "0123456789abcdef";
    for (unsigned char c : uid) {
        greeting += kHex[c >> 4];
        greeting += kHex[c & 15];
    }
    greeting += "\r\n";
    std::string answer;
    if (!bus.Send(greeting) || !bus.Line(answer)) {
        return StatusAnswer::NoAnswer;
    }
    if (answer.compare(0, 3, "OK ") != 0) {
        return StatusAnswer::CannotTell;
    }
    WireMessage reply;
    std::string hello = MethodCall(1, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello");
    if (!bus.Send("BEGIN\r\n") || !bus.Send(hello) || !bus.Reply(reply)) {
        return StatusAnswer::NoAnswer;
    }
    if (reply.type != kMethodReturn) {
        return StatusAnswer::CannotTell;
    }
    uint32_t serial = 2;
    // Subscribed before the switches are read, so that no change falls between the two.
    for (const char* rule : kStatusChanges) {
        std::string match = MethodCall(serial++, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "AddMatch", rule);
        if (!watch) {
            break;
        }
        if (!bus.Send(match) || !bus.Reply(reply)) {
            return StatusAnswer::NoAnswer;
        }
    }
    // A change that comes while they are read may not show in the answers: they are read again.
    StatusAnswer switches = StatusAnswer::Off;
    for (int asking = 0; switches == StatusAnswer::Off && asking < kAskings; ++asking) {
        int signals = bus.Signals();
        switches = ReadSwitches(bus, serial);
        if (bus.Signals() == signals) {
            break;
        }
    }
    return switches;
}

} // namespace

StatusAnswer ProbeAssistiveTechnology(
    const std::string& sessionAddress, int timeoutMs, EventWait& wait, StatusWatch* watch)
{
    sockaddr_un socketAddress{};
    socklen_t length = 0;
    if (!UnixSocketOf(sessionAddress, socketAddress, length)) {
        return StatusAnswer::CannotTell;
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return StatusAnswer::NoAnswer;
    }
    StatusAnswer answer = StatusAnswer::NoAnswer;
    // A local socket connects at once or not at all.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&socketAddress), length) == 0) {
        ProbeConnection bus(fd, DeadlineAfter(timeoutMs), wait);
        answer = Converse(bus, watch != nullptr);
        if ((answer == StatusAnswer::Off || answer == StatusAnswer::On) && watch != nullptr) {
            watch->fd = fd;
            watch->pending = bus.Rest();
            return answer;
        }
    }
    close(fd);
    return answer;
}

WatchNews TakeWatchedMessages(std::string& pending)
{
    WatchNews news = WatchNews::Nothing;
    size_t at = 0;
    for (;;) {
        WireMessage message;
        long length = NextMessage(reinterpret_cast<const uint8_t*>(pending.data()) + at, pending.size() - at, message);
        if (length < 0) {
            return WatchNews::Ended;
        }
        if (length == 0) {
            break;
        }
        at += static_cast<size_t>(length);
        news = message.type == kSignal ? WatchNews::Changed : news;
    }
    pending.erase(0, at);
    return news;
}

WatchNews ReadStatusWatch(StatusWatch& watch)
{
    WatchNews news = TakeWatchedMessages(watch.pending);
    char chunk[4096];
    for (int round = 0; news == WatchNews::Nothing && round < kWatchReads; ++round) {
        ssize_t n = recv(watch.fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            break;
        }
        if (n <= 0) {
            return WatchNews::Ended;
        }
        watch.pending.append(chunk, static_cast<size_t>(n));
        news = TakeWatchedMessages(watch.pending);
    }
    return news;
}

void CloseStatusWatch(StatusWatch& watch)
{
    if (watch.fd >= 0) {
        close(watch.fd);
    }
    watch = StatusWatch{};
}

} // namespace kivo
