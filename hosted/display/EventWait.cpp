// The one wait of every event loop: a descriptor, the stop signals and a deadline, on one clock.
#include "hosted/display/EventWait.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

#include "hosted/display/StopSignals.h"

namespace kivo {

namespace {

// What every wait of the program shares: the descriptor watched besides its own, and the idle work.
struct SideWatch {
    int fd = -1;
    short events = 0;
    void (*serve)() = nullptr;
    bool queued = false;
};

SideWatch side;
void (*idleWork)() = nullptr;

} // namespace

int64_t MonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int64_t DeadlineAfter(int32_t timeoutMs)
{
    return timeoutMs < 0 ? -1 : MonotonicMs() + timeoutMs;
}

WakeUp WaitFor(int fd, short events, int64_t deadlineMs)
{
    // poll passes over a negative descriptor, so a missing one costs nothing.
    int stop = StopSignalDescriptor();
    for (;;) {
        if (side.queued && side.serve != nullptr) {
            side.queued = false;
            side.serve();
            continue;
        }
        int waitMs = -1;
        if (deadlineMs >= 0) {
            waitMs = static_cast<int>(std::clamp<int64_t>(deadlineMs - MonotonicMs(), 0, INT32_MAX));
        }
        pollfd fds[3] = {{stop, POLLIN, 0}, {fd, events, 0}, {side.fd, side.events, 0}};
        // The idle work waits for a wait that finds nothing there.
        bool idle = waitMs != 0 && idleWork != nullptr;
        int ready = poll(fds, 3, idle ? 0 : waitMs);
        if (idle && ready == 0) {
            void (*work)() = idleWork;
            idleWork = nullptr;
            work();
            continue;
        }
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0) {
            return WakeUp{Wake::Failed, 0};
        }
        if ((fds[0].revents & POLLIN) != 0 && TakeStopSignal()) {
            return WakeUp{Wake::Stop, 0};
        }
        if (fds[1].revents != 0) {
            return WakeUp{Wake::Ready, fds[1].revents};
        }
        if (fds[2].revents != 0 && side.serve != nullptr) {
            int served = side.fd;
            side.serve();
            // A descriptor that shows an error would wake every wait at once from now on.
            if (side.fd == served && (fds[2].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
                side = SideWatch{};
            }
            continue;
        }
        if (ready == 0 || (deadlineMs >= 0 && MonotonicMs() >= deadlineMs)) {
            return WakeUp{Wake::Timeout, 0};
        }
    }
}

void WatchAlso(int fd, short events, void (*serve)(), bool queued)
{
    side = SideWatch{fd, events, serve, queued};
}

void WhenIdle(void (*idle)())
{
    idleWork = idle;
}

void MakeQuit(DisplayEvent& event)
{
    event = DisplayEvent{};
    event.kind = DisplayEvent::Kind::Quit;
}

bool TakeStop(DisplayEvent& event)
{
    if (!TakeStopSignal()) {
        return false;
    }
    MakeQuit(event);
    return true;
}

} // namespace kivo
