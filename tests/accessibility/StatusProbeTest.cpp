// The session's switches read without libdbus: which bus addresses it can reach, how it takes the
// bus's messages apart, and what a bus that says something else, or nothing, leads to.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "hosted/accessibility/BusWire.h"
#include "hosted/accessibility/StatusProbe.h"
#include "tests/support/TempDir.h"

namespace kivo {
namespace {

TEST(StatusProbeTest, ReachesUnixSocketsByPathOrAbstractName)
{
    struct Case {
        const char* address;
        bool reached;
        std::string name;
        bool abstract;
    };
    const Case cases[] = {
        {"unix:path=/run/user/1000/bus", true, "/run/user/1000/bus", false},
        {"unix:path=/tmp/dbus-AbC,guid=0123456789abcdef", true, "/tmp/dbus-AbC", false},
        {"unix:guid=01,abstract=/tmp/dbus-x", true, "/tmp/dbus-x", true},
        {"unix:path=/tmp/with%20space%2c", true, "/tmp/with space,", false},
        {"unix:path=/tmp/a;tcp:host=localhost,port=1", true, "/tmp/a", false},
        {"tcp:host=localhost,port=1;unix:path=/tmp/a", false, "", false},
        {"unix:path=/tmp/bad%2", false, "", false},
        {"unix:path=/tmp/bad%zz", false, "", false},
        {"unix:path=/tmp/nul%00in", false, "", false},
        {"unix:path=", false, "", false},
        {"unix:tmpdir=/tmp", false, "", false},
        {"autolaunch:", false, "", false},
        {"", false, "", false},
    };
    for (const Case& c : cases) {
        sockaddr_un address{};
        socklen_t length = 0;
        ASSERT_EQ(UnixSocketOf(c.address, address, length), c.reached) << c.address;
        if (c.reached) {
            EXPECT_EQ(address.sun_path[0] == '\0', c.abstract) << c.address;
            EXPECT_EQ(std::string(address.sun_path + (c.abstract ? 1 : 0)), c.name) << c.address;
        }
    }
    std::string tooLong = "unix:path=/" + std::string(sizeof(sockaddr_un{}.sun_path), 'x');
    sockaddr_un address{};
    socklen_t length = 0;
    EXPECT_FALSE(UnixSocketOf(tooLong, address, length));
}

// A reply to a Get as the bus sends it: its fixed header, one field (the reply serial), the body.
std::string Reply(char endian, uint8_t type, const std::string& body)
{
    bool big = endian == 'B';
    auto word = [big](uint32_t value) {
        std::string out(4, '\0');
        for (int i = 0; i < 4; ++i) {
            out[big ? 3 - i : i] = static_cast<char>(value >> (8 * i) & 0xFF);
        }
        return out;
    };
    std::string fields = std::string("\x05\x01u\x00", 4) + word(2);
    std::string message = std::string(1, endian) + static_cast<char>(type) + std::string("\x00\x01", 2) +
        word(static_cast<uint32_t>(body.size())) + word(9) + word(static_cast<uint32_t>(fields.size())) + fields;
    return message + body;
}

TEST(StatusProbeTest, TakesRepliesApartAndReadsOnlyABooleanVariant)
{
    struct Case {
        const char* name;
        std::string bytes;
        long length;
        bool isBoolean;
        bool value;
    };
    const std::string on = std::string("\x01" "b\x00\x00\x01\x00\x00\x00", 8);
    const std::string onBig = std::string("\x01" "b\x00\x00\x00\x00\x00\x01", 8);
    const std::string two = std::string("\x01" "b\x00\x00\x02\x00\x00\x00", 8);
    const std::string text = std::string("\x01s\x00\x00\x01\x00\x00\x00", 8);
    const Case cases[] = {
        {"on, little-endian", Reply('l', 2, on), 32, true, true},
        {"on, big-endian", Reply('B', 2, onBig), 32, true, true},
        {"off", Reply('l', 2, std::string("\x01" "b\x00\x00\x00\x00\x00\x00", 8)), 32, true, false},
        {"a boolean of 2", Reply('l', 2, two), 32, false, false},
        {"a string's signature", Reply('l', 2, text), 32, false, false},
        {"an error", Reply('l', 3, on), 32, false, false},
        {"a longer body", Reply('l', 2, on + "xxxx"), 36, false, false},
        {"cut short", Reply('l', 2, on).substr(0, 30), 0, false, false},
        {"no header yet", std::string("l\x02", 2), 0, false, false},
        {"another version", std::string("l\x02\x00\x02", 4) + Reply('l', 2, on).substr(4), -1, false, false},
        {"no endianness", std::string("x") + Reply('l', 2, on).substr(1), -1, false, false},
        {"a body past 64 KiB", Reply('l', 2, on).substr(0, 4) + std::string("\x01\x00\x01\x00", 4) +
             Reply('l', 2, on).substr(8), -1, false, false},
    };
    for (const Case& c : cases) {
        WireMessage message;
        long length = NextMessage(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), message);
        EXPECT_EQ(length, c.length) << c.name;
        bool value = false;
        EXPECT_EQ(length > 0 && ReplyBoolean(message, value), c.isBoolean) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
}

// What a watched connection brings after the switches said no: a signal means they are to be asked
// again, a reply (the bus's answer to a call) does not, and a message cut short waits for the rest.
TEST(StatusProbeTest, AWatchHearsSignalsAndKeepsWhatIsCutShort)
{
    const std::string signal = Reply('l', 4, std::string(8, '\0'));
    const std::string reply = Reply('l', 2, std::string(8, '\0'));
    struct Case {
        const char* name;
        std::string bytes;
        WatchNews news;
        size_t left;
    };
    const Case cases[] = {
        {"nothing", "", WatchNews::Nothing, 0},
        {"a reply", reply, WatchNews::Nothing, 0},
        {"a signal", signal, WatchNews::Changed, 0},
        {"a reply, then a signal", reply + signal, WatchNews::Changed, 0},
        {"a signal cut short", signal.substr(0, 20), WatchNews::Nothing, 20},
        {"a reply and the start of a signal", reply + signal.substr(0, 10), WatchNews::Nothing, 10},
        {"a reply, then no message", reply + "x" + reply.substr(1), WatchNews::Ended, 0},
    };
    for (const Case& c : cases) {
        std::string pending = c.bytes;
        EXPECT_EQ(TakeWatchedMessages(pending), c.news) << c.name;
        if (c.news != WatchNews::Ended) {
            EXPECT_EQ(pending, c.bytes.substr(c.bytes.size() - c.left)) << c.name;
        }
    }
}

// The watch's own reads: what the peer sent, nothing yet (a read that would block), or a hang-up.
TEST(StatusProbeTest, AWatchReadsWithoutWaitingAndEndsWithTheBus)
{
    const std::string signal = Reply('l', 4, std::string(8, '\0'));
    struct Case {
        const char* name;
        std::string sent;
        bool hangUp;
        WatchNews news;
    };
    const Case cases[] = {
        {"nothing yet", "", false, WatchNews::Nothing},
        {"half a signal", signal.substr(0, 12), false, WatchNews::Nothing},
        {"a signal", signal, false, WatchNews::Changed},
        {"a signal, then the bus goes", signal, true, WatchNews::Changed},
        {"the bus goes", "", true, WatchNews::Ended},
        {"half a signal, then the bus goes", signal.substr(0, 12), true, WatchNews::Ended},
    };
    for (const Case& c : cases) {
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair), 0);
        if (!c.sent.empty()) {
            ASSERT_EQ(write(pair[1], c.sent.data(), c.sent.size()), static_cast<ssize_t>(c.sent.size()));
        }
        if (c.hangUp) {
            close(pair[1]);
        }
        StatusWatch watch;
        watch.fd = pair[0];
        EXPECT_EQ(ReadStatusWatch(watch), c.news) << c.name;
        CloseStatusWatch(watch);
        EXPECT_EQ(watch.fd, -1) << c.name;
        if (!c.hangUp) {
            close(pair[1]);
        }
    }
}

// A bus that answers the greeting with one line and then nothing.
class OneLineBus {
public:
    OneLineBus(const std::string& path, const std::string& line)
    {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(fd_, 1), 0);
        thread_ = std::thread([this, line] {
            int peer = accept(fd_, nullptr, nullptr);
            char greeting[256];
            if (peer >= 0 && read(peer, greeting, sizeof greeting) > 0 && !line.empty()) {
                EXPECT_GT(write(peer, line.data(), line.size()), 0);
            }
            char rest[256];
            while (peer >= 0 && read(peer, rest, sizeof rest) > 0) {
            }
            if (peer >= 0) {
                close(peer);
            }
        });
    }
    ~OneLineBus()
    {
        shutdown(fd_, SHUT_RDWR);
        thread_.join();
        close(fd_);
    }

private:
    int fd_ = -1;
    std::thread thread_;
};

TEST(StatusProbeTest, ABusThatSaysSomethingElseOrNothing)
{
    test::TempDir dir;
    struct Case {
        const char* name;
        const char* line;
        StatusAnswer answer;
    };
    const Case cases[] = {
        {"another greeting", "REJECTED DBUS_COOKIE_SHA1\r\n", StatusAnswer::CannotTell},
        {"silence", "", StatusAnswer::NoAnswer},
    };
    EventWait wait;
    int n = 0;
    for (const Case& c : cases) {
        std::string path = dir.path() + "/bus" + std::to_string(n++);
        StatusAnswer answer;
        {
            OneLineBus bus(path, c.line);
            answer = ProbeAssistiveTechnology("unix:path=" + path, 200, wait);
        }
        EXPECT_EQ(answer, c.answer) << c.name;
    }
    EXPECT_EQ(ProbeAssistiveTechnology("unix:path=" + dir.path() + "/nobody", 200, wait), StatusAnswer::NoAnswer);
    EXPECT_EQ(ProbeAssistiveTechnology("tcp:host=localhost,port=1", 200, wait), StatusAnswer::CannotTell);
}

} // namespace
} // namespace kivo
