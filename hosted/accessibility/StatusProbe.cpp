// The session's assistive-technology switches, read over the session bus's socket without libdbus.
#include "hosted/accessibility/StatusProbe.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "hosted/display/EventWait.h"

namespace kivo {

namespace {

constexpr uint8_t kMethodReturn = 2;
constexpr uint8_t kError = 3;
constexpr uint8_t kSignal = 4;
// A bus that keeps changing its switches while it is asked gets no more questions than this.
constexpr int kAskings = 4;
// Reads of a watched connection one wake takes at most.
constexpr int kWatchReads = 16;

// Only the switches' changes, from the service that holds them.
constexpr const char* kStatusChanges =
    "type='signal',sender='org.a11y.Bus',path='/org/a11y/bus',interface='org.freedesktop.DBus.Properties',"
    "member='PropertiesChanged',arg0='org.a11y.Status'";
constexpr uint32_t kMaxPart = 64 * 1024;

uint32_t Read32(const uint8_t* at, bool bigEndian)
{
    return bigEndian ? (uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3])
                     : (uint32_t{at[3]} << 24 | uint32_t{at[2]} << 16 | uint32_t{at[1]} << 8 | at[0]);
}

size_t Align8(size_t length)
{
    return (length + 7) & ~size_t{7};
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A method call in the bus's little-endian wire form, with string arguments only.
class CallWriter {
public:
    CallWriter(uint32_t serial, const char* destination, const char* path, const char* interface, const char* member,
        const char* first = nullptr, const char* second = nullptr)
    {
        std::string body;
        if (first != nullptr) {
            Text(body, first);
        }
        if (second != nullptr) {
            Text(body, second);
        }
        bytes_ = std::string("l\x01\x00\x01", 4);
        Word(bytes_, static_cast<uint32_t>(body.size()));
        Word(bytes_, serial);
        std::string fields;
        Field(fields, 1, "o", path);
        Field(fields, 6, "s", destination);
        Field(fields, 2, "s", interface);
        Field(fields, 3, "s", member);
        if (first != nullptr) {
            Align(fields, 8);
            fields += '\x08';
            Signature(fields, "g");
            Signature(fields, second != nullptr ? "ss" : "s");
        }
        Word(bytes_, static_cast<uint32_t>(fields.size()));
        bytes_ += fields;
        Align(bytes_, 8);
        bytes_ += body;
    }
    const std::string& bytes() const { return bytes_; }

private:
    // The fields start at byte 16 and the body at a multiple of 8: aligning within each is aligning
    // within the message.
    static void Align(std::string& out, size_t to)
    {
        while (out.size() % to != 0) {
            out += '\0';
        }
    }
    static void Word(std::string& out, uint32_t value)
    {
        Align(out, 4);
        for (int i = 0; i < 4; ++i) {
            out += static_cast<char>(value >> (8 * i) & 0xFF);
        }
    }
    static void Text(std::string& out, const char* text)
    {
        Word(out, static_cast<uint32_t>(std::strlen(text)));
        out += text;
        out += '\0';
    }
    static void Signature(std::string& out, const char* signature)
    {
        out += static_cast<char>(std::strlen(signature));
        out += signature;
        out += '\0';
    }
    static void Field(std::string& out, char code, const char* type, const char* text)
    {
        Align(out, 8);
        out += code;
        Signature(out, type);
        Text(out, text);
    }

    std::string bytes_;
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
    CallWriter get(serial, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
        "org.a11y.Status", name);
    WireMessage reply;
    bool value = false;
    if (!bus.Send(get.bytes()) || !bus.Reply(reply)) {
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
    CallWriter hello(1, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello");
    if (!bus.Send("BEGIN\r\n") || !bus.Send(hello.bytes()) || !bus.Reply(reply)) {
        return StatusAnswer::NoAnswer;
    }
    if (reply.type != kMethodReturn) {
        return StatusAnswer::CannotTell;
    }
    uint32_t serial = 2;
    if (watch) {
        // Subscribed before the switches are read, so that no change falls between the two.
        CallWriter match(serial++, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "AddMatch",
            kStatusChanges);
        if (!bus.Send(match.bytes()) || !bus.Reply(reply)) {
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

bool UnixSocketOf(const std::string& address, sockaddr_un& socketAddress, socklen_t& length)
{
    std::string first = address.substr(0, address.find(';'));
    if (first.compare(0, 5, "unix:") != 0) {
        return false;
    }
    std::string name;
    bool abstract = false;
    size_t at = 5;
    while (at <= first.size()) {
        size_t end = std::min(first.find(',', at), first.size());
        std::string pair = first.substr(at, end - at);
        at = end + 1;
        size_t equals = pair.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        std::string key = pair.substr(0, equals);
        if (key != "path" && key != "abstract") {
            continue;
        }
        abstract = key == "abstract";
        name.clear();
        for (size_t i = equals + 1; i < pair.size(); ++i) {
            if (pair[i] != '%') {
                name += pair[i];
                continue;
            }
            int high = i + 2 < pair.size() ? HexValue(pair[i + 1]) : -1;
            int low = i + 2 < pair.size() ? HexValue(pair[i + 2]) : -1;
            if (high < 0 || low < 0) {
                return false;
            }
            name += static_cast<char>(high * 16 + low);
            i += 2;
        }
    }
    size_t offset = abstract ? 1 : 0;
    if (name.empty() || name.size() + offset >= sizeof socketAddress.sun_path ||
        (!abstract && name.find('\0') != std::string::npos)) {
        return false;
    }
    socketAddress = sockaddr_un{};
    socketAddress.sun_family = AF_UNIX;
    std::memcpy(socketAddress.sun_path + offset, name.data(), name.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + name.size() + (abstract ? 0 : 1));
    return true;
}

long NextMessage(const uint8_t* bytes, size_t size, WireMessage& message)
{
    if (size < 16) {
        return 0;
    }
    if ((bytes[0] != 'l' && bytes[0] != 'B') || bytes[3] != 1) {
        return -1;
    }
    bool bigEndian = bytes[0] == 'B';
    uint32_t bodyLength = Read32(bytes + 4, bigEndian);
    uint32_t fieldsLength = Read32(bytes + 12, bigEndian);
    if (bodyLength > kMaxPart || fieldsLength > kMaxPart) {
        return -1;
    }
    size_t bodyStart = Align8(16 + size_t{fieldsLength});
    size_t total = bodyStart + bodyLength;
    if (size < total) {
        return 0;
    }
    message.type = bytes[1];
    message.bigEndian = bigEndian;
    message.body = bytes + bodyStart;
    message.bodyLength = bodyLength;
    return static_cast<long>(total);
}

bool ReplyBoolean(const WireMessage& message, bool& value)
{
    // A variant: the signature "b", its padding to 4, and the boolean as a 32-bit 0 or 1.
    const uint8_t* body = message.body;
    if (message.type != kMethodReturn || message.bodyLength != 8 || body[0] != 1 || body[1] != 'b' || body[2] != 0) {
        return false;
    }
    uint32_t word = Read32(body + 4, message.bigEndian);
    if (word > 1) {
        return false;
    }
    value = word == 1;
    return true;
}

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
        if (answer == StatusAnswer::Off && watch != nullptr) {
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
