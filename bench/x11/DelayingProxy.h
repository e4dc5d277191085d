// A relay between X clients and a local X server that holds every byte for a fixed time each way, as
// the link to a remote display does. Clients reach it over TCP on 127.0.0.1, at a port the system
// picks, as the display 127.0.0.1:N (display N is port 6000 + N).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <thread>
#include <vector>

namespace kivo::bench {

class DelayingProxy {
public:
    // Relays to the server's socket at `serverSocket`, holding each byte `delayMs` on its way.
    DelayingProxy(const std::string& serverSocket, double delayMs);
    ~DelayingProxy();
    DelayingProxy(const DelayingProxy&) = delete;
    DelayingProxy& operator=(const DelayingProxy&) = delete;

    bool Listening() const { return listener_ >= 0; }
    // What DISPLAY names to reach the server through the relay.
    const std::string& Display() const { return display_; }

private:
    struct Chunk {
        double dueMs;
        std::vector<uint8_t> bytes;
        size_t sent = 0;
    };
    // One way of a link: what was read from `from` and waits to be written to `to`.
    struct Way {
        int from = -1;
        int to = -1;
        std::deque<Chunk> held;
        // `from` closed, or `to` cannot be written: what is held still goes, or is dropped.
        bool ended = false;
    };
    struct Link {
        Way up;
        Way down;
        bool closed = false;
    };

    void Run();
    void Accept();
    // Reads what came on the way, if anything did.
    void Take(Way& way, double nowMs);
    // Writes what is due.
    void Give(Way& way, double nowMs);
    void Close(Link& link);

    std::string serverSocket_;
    double delayMs_;
    int listener_ = -1;
    int stopFds_[2] = {-1, -1};
    std::string display_;
    std::vector<Link> links_;
    std::thread thread_;
};

} // namespace kivo::bench
