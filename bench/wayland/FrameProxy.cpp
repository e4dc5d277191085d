// A relay between Wayland clients and the compositor that reads what the clients send, to tell when
// a client's first frame reaches the compositor: a surface committed with a buffer attached.
#include "bench/wayland/FrameProxy.h"

#include "bench/support/Timing.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kivo::bench {
namespace {

// The requests that matter, by object and opcode.
constexpr uint32_t kDisplayObject = 1;
// Wayland numbers an interface's requests from 0 in the order of its protocol description:
// wl_display has sync at 0, so get_registry is 1.
constexpr uint16_t kDisplayGetRegistry = 1;
constexpr uint16_t kRegistryBind = 0;
constexpr uint16_t kCompositorCreateSurface = 0;
constexpr uint16_t kSurfaceAttach = 1;
constexpr uint16_t kSurfaceCommit = 6;
constexpr int kMostDescriptors = 28;

sockaddr_un AddressOf(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    return address;
}

// Copied rather than cast, as a message may start at any byte of the buffer. Wayland sends words
// in the host's byte order, so nothing is swapped.
uint32_t Word(const uint8_t* at)
{
    uint32_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

} // namespace

// A socket file left at the path would make bind fail, hence the unlink first. Any failure leaves
// listener_ at -1, which Listening() reports.
FrameProxy::FrameProxy(const std::string& listenPath, const std::string& compositorPath)
    : listenPath_(listenPath), compositorPath_(compositorPath)
{
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = AddressOf(listenPath);
    unlink(listenPath.c_str());
    if (listener_ >= 0 && (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 8) != 0)) {
        close(listener_);
        listener_ = -1;
    }
}

FrameProxy::~FrameProxy()
{
    for (Link& link : links_) {
        Close(link);
    }
    if (listener_ >= 0) {
        close(listener_);
        unlink(listenPath_.c_str());
    }
}

// Each client gets a compositor connection of its own, because object ids have meaning only within
// one connection. If either end fails, both are closed.
void FrameProxy::Accept()
{
    Link link;
    link.client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    link.compositor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = AddressOf(compositorPath_);
    if (link.client < 0 || link.compositor < 0 || connect(link.compositor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        Close(link);
        return;
    }
    link.registries.insert(0);
    links_.push_back(std::move(link));
}

// Setting both to -1 makes a second Close harmless, and a negative client is the mark by which
// Pump drops the link.
void FrameProxy::Close(Link& link)
{
    if (link.client >= 0) {
        close(link.client);
    }
    if (link.compositor >= 0) {
        close(link.compositor);
    }
    link.client = -1;
    link.compositor = -1;
}

bool FrameProxy::Relay(Link& link, bool fromClient, double& frameAtMs)
{
    int from = fromClient ? link.client : link.compositor;
    int to = fromClient ? link.compositor : link.client;
    uint8_t data[4096];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMostDescriptors)];
    iovec vector{data, sizeof data};
    msghdr message{};
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // Descriptors that arrive here are close-on-exec, so programs the benchmark starts later do
    // not inherit them.
    ssize_t got = recvmsg(from, &message, MSG_CMSG_CLOEXEC);
    // Zero is the end of the stream and ends the link; an interrupted call does not.
    if (got <= 0) {
        return got < 0 && errno == EINTR;
    }
    // Only the client's bytes are parsed, and before they are sent on, so the frame's time is
    // taken just ahead of its delivery.
    if (fromClient) {
        link.pending.insert(link.pending.end(), data, data + got);
        Read(link, frameAtMs);
    }
    // The same message goes out again: its data is cut to what came, and its control part already
    // has the length that recvmsg set.
    vector.iov_len = static_cast<size_t>(got);
    message.msg_controllen = message.msg_controllen > 0 ? message.msg_controllen : 0;
    if (message.msg_controllen == 0) {
        message.msg_control = nullptr;
    }
    // A short send counts as failure, and Pump then closes the link. MSG_NOSIGNAL turns a vanished
    // peer into an error instead of a SIGPIPE.
    bool sent = sendmsg(to, &message, MSG_NOSIGNAL) == got;
    // Receiving made copies of the descriptors in this process, and sending them does not close
    // those. They are closed after the send, or each buffer a client shares would leak one.
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
            size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; ++i) {
                int fd = -1;
                std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
                close(fd);
            }
        }
    }
    return sent;
}

// Whole messages: the object, then the size (high half) and opcode (low half), then the arguments.
void FrameProxy::Read(Link& link, double& frameAtMs)
{
    size_t at = 0;
    while (link.pending.size() - at >= 8) {
        const uint8_t* header = link.pending.data() + at;
        uint32_t object = Word(header);
        uint32_t sizeAndOpcode = Word(header + 4);
        // The size counts the 8 header bytes too: 0x000C0001 is a message of 12 bytes with opcode
        // 1.
        size_t size = sizeAndOpcode >> 16;
        auto opcode = static_cast<uint16_t>(sizeAndOpcode & 0xFFFF);
        if (size < 8 || link.pending.size() - at < size) {
            break;
        }
        const uint8_t* args = header + 8;
        // Ids are learnt link by link along a chain: get_registry names a registry, a bind on it a
        // compositor, create_surface a surface, and an attach marks that surface for the commit
        // test.
        if (object == kDisplayObject && opcode == kDisplayGetRegistry && size >= 12) {
            link.registries.insert(Word(args));
        } else if (link.registries.count(object) != 0 && opcode == kRegistryBind && size >= 16) {
            // name, interface (length, text padded to 4), version, new id.
            uint32_t length = Word(args + 4);
            // The length includes the ending zero: "wl_compositor" has length 14, padded to 16.
            size_t padded = (static_cast<size_t>(length) + 3) & ~size_t{3};
            // 24 is the header's 8 bytes plus name, length, version and new id at 4 each, so this
            // keeps the reads below inside the message.
            if (24 + padded <= size) {
                std::string interface(reinterpret_cast<const char*>(args + 8), length > 0 ? length - 1 : 0);
                uint32_t id = Word(args + 8 + padded + 4);
                if (interface == "wl_compositor") {
                    link.compositors.insert(id);
                }
            }
        } else if (link.compositors.count(object) != 0 && opcode == kCompositorCreateSurface && size >= 12) {
            link.surfaces.insert(Word(args));
        } else if (link.surfaces.count(object) != 0 && opcode == kSurfaceAttach && size >= 12 && Word(args) != 0) {
            link.attached.insert(object);
        } else if (link.attached.count(object) != 0 && opcode == kSurfaceCommit && frameAtMs < 0) {
            frameAtMs = NowMs();
        }
        at += size;
    }
    // Drops the whole messages and keeps an incomplete tail, which the next bytes from the client
    // complete.
    link.pending.erase(link.pending.begin(), link.pending.begin() + static_cast<std::ptrdiff_t>(at));
}

void FrameProxy::Pump(int timeoutMs, double& frameAtMs)
{
    std::vector<pollfd> fds;
    // The listener is entry 0; link i has its client at 1 + 2i and its compositor at 2 + 2i, which
    // the loop below relies on.
    fds.push_back({listener_, POLLIN, 0});
    for (const Link& link : links_) {
        fds.push_back({link.client, POLLIN, 0});
        fds.push_back({link.compositor, POLLIN, 0});
    }
    if (poll(fds.data(), fds.size(), timeoutMs) < 0) {
        return;
    }
    for (size_t i = 0; i < links_.size(); ++i) {
        for (int side = 0; side < 2; ++side) {
            bool ready = (fds[1 + 2 * i + side].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
            // Relaying the client's side may have closed the link in this same pass, so the
            // compositor's side checks again.
            if (ready && links_[i].client >= 0 && !Relay(links_[i], side == 0, frameAtMs)) {
                Close(links_[i]);
            }
        }
    }
    // Links are removed and added only after the loop, since its indexes must match the entries
    // built before poll.
    std::erase_if(links_, [](const Link& link) { return link.client < 0; });
    if ((fds[0].revents & POLLIN) != 0) {
        Accept();
    }
}

double FrameProxy::WaitForFirstFrame(double deadlineMs)
{
    double frameAtMs = -1;
    while (frameAtMs < 0 && NowMs() < deadlineMs) {
        // The cast rounds down, so 1 is added: 0.4 ms left waits 1 ms rather than spinning on
        // waits of 0.
        Pump(static_cast<int>(deadlineMs - NowMs()) + 1, frameAtMs);
    }
    return frameAtMs;
}

void FrameProxy::Drain(double deadlineMs)
{
    // Read records a time only while the value is negative, so starting at 0 keeps frames from
    // being noted here.
    double seen = 0;
    while (!links_.empty() && NowMs() < deadlineMs) {
        Pump(50, seen);
    }
    // Clients still connected at the deadline are cut off, so the next program's wait starts
    // without them.
    for (Link& link : links_) {
        Close(link);
    }
    links_.clear();
}

} // namespace kivo::bench
