// A relay between Wayland clients and the compositor that reads what the clients send, to tell when
// a client's first frame reaches the compositor: a surface committed with a buffer attached.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kivo::bench {

class FrameProxy {
public:
    // Listens at `listenPath` and relays every client to the compositor socket at `compositorPath`.
    FrameProxy(const std::string& listenPath, const std::string& compositorPath);
    ~FrameProxy();
    FrameProxy(const FrameProxy&) = delete;
    FrameProxy& operator=(const FrameProxy&) = delete;

    bool Listening() const { return listener_ >= 0; }
    // Relays until a client's first frame passes, at most until `deadlineMs` (CLOCK_MONOTONIC); the
    // time it passed, or a negative value.
    double WaitForFirstFrame(double deadlineMs);
    // Relays until every client has gone, at most until `deadlineMs`, and forgets them.
    void Drain(double deadlineMs);

private:
    struct Link {
        int client = -1;
        int compositor = -1;
        // Bytes of the client's stream not yet read as whole messages.
        std::vector<uint8_t> pending;
        std::set<uint32_t> registries;
        std::set<uint32_t> compositors;
        std::set<uint32_t> surfaces;
        std::set<uint32_t> attached;
    };

    void Accept();
    // Waits at most timeoutMs for any side, then relays what came and takes a new client.
    void Pump(int timeoutMs, double& frameAtMs);
    // Moves what one side sent to the other, with its descriptors; false when that side closed.
    bool Relay(Link& link, bool fromClient, double& frameAtMs);
    void Read(Link& link, double& frameAtMs);
    void Close(Link& link);

    int listener_ = -1;
    std::string listenPath_;
    std::string compositorPath_;
    std::vector<Link> links_;
};


} // namespace kivo::bench
