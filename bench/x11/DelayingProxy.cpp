// A relay between X clients and a local X server that holds every byte for a fixed time each way.
#include "bench/x11/DelayingProxy.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

#include "bench/support/Timing.h"

namespace kivo::bench {
namespace {

// An X server for display n listens on TCP port 6000 + n.
constexpr int kFirstXPort = 6000;

// Gives -1 when the path with its ending zero does not fit the address, or when the connection
// fails.
int ConnectToServer(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        fd = -1;
    }
    return fd;
}

void NonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

// Binding to port 0 lets the kernel choose one, which getsockname then reads back. If a step
// fails, listener_ is not set and no thread starts.
DelayingProxy::DelayingProxy(const std::string& serverSocket, double delayMs)
    : serverSocket_(serverSocket)
    , delayMs_(delayMs)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port must lie above 6000 to give a positive display number: port 45123 becomes display
    // 39123.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ntohs(address.sin_port) <= kFirstXPort ||
        pipe2(stopFds_, O_CLOEXEC) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        return;
    }
    listener_ = fd;
    display_ = "127.0.0.1:" + std::to_string(ntohs(address.sin_port) - kFirstXPort);
    // Started last, as Run uses the listener and the stop pipe from its first turn.
    thread_ = std::thread([this] { Run(); });
}

DelayingProxy::~DelayingProxy()
{
    // The byte wakes Run from its wait. The join must come before the links are closed, because
    // the thread works on them without a lock.
    if (thread_.joinable()) {
        char stop = 0;
        (void)!write(stopFds_[1], &stop, 1);
        thread_.join();
    }
    for (Link& link : links_) {
        Close(link);
    }
    for (int fd : {listener_, stopFds_[0], stopFds_[1]}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

void DelayingProxy::Accept()
{
    int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
        return;
    }
    int server = ConnectToServer(serverSocket_);
    if (server < 0) {
        close(client);
        return;
    }
    int on = 1;
    // Without this, Nagle's algorithm could hold small writes back and add to the set delay.
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // One thread serves all links, so no read or write may block it; Take relies on EAGAIN to know
    // that it has emptied a socket.
    NonBlocking(client);
    NonBlocking(server);
    Link link;
    // Two sockets make two ways: each is the source of one and the target of the other.
    link.up.from = client;
    link.up.to = server;
    link.down.from = server;
    link.down.to = client;
    links_.push_back(std::move(link));
}

// Reads until the socket is empty and stamps each chunk with its due time: taken at 100 ms with a
// delay of 5, it goes out from 105. End of stream or a real error ends the way, but bytes already
// held stay.
void DelayingProxy::Take(Way& way, double nowMs)
{
    uint8_t buffer[64 * 1024];
    while (!way.ended) {
        ssize_t got = read(way.from, buffer, sizeof buffer);
        if (got > 0) {
            way.held.push_back(Chunk{nowMs + delayMs_, std::vector<uint8_t>(buffer, buffer + got)});
            continue;
        }
        way.ended = got == 0 || (errno != EAGAIN && errno != EINTR);
        return;
    }
}

// The delay is the same for all chunks, so the front one is due first, and sending strictly from
// the front keeps the stream in order.
void DelayingProxy::Give(Way& way, double nowMs)
{
    while (!way.held.empty() && way.held.front().dueMs <= nowMs) {
        Chunk& chunk = way.held.front();
        ssize_t put = write(way.to, chunk.bytes.data() + chunk.sent, chunk.bytes.size() - chunk.sent);
        if (put < 0) {
            if (errno != EAGAIN && errno != EINTR) {
                // The target is gone, so the held bytes are dropped; otherwise they would keep Run
                // from closing the link.
                way.held.clear();
                way.ended = true;
            }
            return;
        }
        // A write may take only part of a chunk; the rest goes from this offset on the next turn.
        chunk.sent += static_cast<size_t>(put);
        if (chunk.sent == chunk.bytes.size()) {
            way.held.pop_front();
        }
    }
}

// The two sources are the link's two sockets, so closing the targets as well would close each
// descriptor twice.
void DelayingProxy::Close(Link& link)
{
    for (int fd : {link.up.from, link.down.from}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    link.up.from = link.up.to = link.down.from = link.down.to = -1;
    link.closed = true;
}

void DelayingProxy::Run()
{
    for (;;) {
        double now = NowMs();
        double nextDue = -1;
        std::vector<pollfd> waits = {{stopFds_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (Link& link : links_) {
            // Each side is read while it is open and written when the other way holds bytes due.
            for (Way* way : {&link.up, &link.down}) {
                // The socket this way reads from is the one the other way writes to, so one poll
                // entry covers both.
                Way& back = way == &link.up ? link.down : link.up;
                short events = way->ended ? 0 : POLLIN;
                if (!back.held.empty()) {
                    double due = back.held.front().dueMs;
                    nextDue = nextDue < 0 ? due : std::min(nextDue, due);
                    // Asked for only when bytes are due, since a socket is nearly always writable
                    // and would end the wait at once.
                    events = static_cast<short>(events | (due <= now ? POLLOUT : 0));
                }
                waits.push_back({way->from, events, 0});
            }
        }
        // Waits to the microsecond: a wait rounded to whole milliseconds would lengthen the delay.
        timespec wait{};
        // 12.25 ms left becomes 0 s and 12250000 ns. With nothing held, nextDue stays -1 and ppoll
        // waits without limit.
        double left = std::max(0.0, nextDue - now);
        wait.tv_sec = static_cast<time_t>(left / 1000);
        wait.tv_nsec = static_cast<long>(std::fmod(left, 1000.0) * 1e6);
        if (ppoll(waits.data(), waits.size(), nextDue < 0 ? nullptr : &wait, nullptr) < 0 && errno != EINTR) {
            return;
        }
        if ((waits[0].revents & POLLIN) != 0) {
            return;
        }
        // Read again after the wait, so that new bytes are stamped with their arrival and those
        // now due are sent.
        now = NowMs();
        for (Link& link : links_) {
            // A side that closed ends the link once what it sent is through.
            for (Way* way : {&link.up, &link.down}) {
                Take(*way, now);
                Give(*way, now);
            }
            if ((link.up.ended || link.down.ended) && link.up.held.empty() && link.down.held.empty()) {
                Close(link);
            }
        }
        // Closed links go before the next turn builds its poll entries, and a new client is taken
        // only once the loop over the links is done.
        links_.erase(std::remove_if(links_.begin(), links_.end(), [](const Link& link) { return link.closed; }),
                     links_.end());
        if ((waits[1].revents & POLLIN) != 0) {
            Accept();
        }
    }
}

} // namespace kivo::bench
