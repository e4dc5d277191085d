// The one wait of every event loop: a descriptor, the stop signals and a deadline, on one clock.
#include "hosted/display/EventWait.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

#include "hosted/display/StopSignals.h"

namespace kivo {

// A display module carries a copy of this code; the program that loads it points the module's copy at
// its own shares, so that the module's waits watch and idle as the program's do.
struct WaitShares {
    struct SideWatch {
        int fd = -1;
        short events = 0;
        void (*serve)() = nullptr;
        bool queued = false;
    };

    SideWatch side;
    void (*idleWork)() = nullptr;
};

namespace {

WaitShares ownShares;
WaitShares* shares = &ownShares;

} // namespace

WaitShares* ProgramWaitShares()
{
    return shares;
}

void UseWaitShares(WaitShares* program)
{
    shares = program;
}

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
        if (shares->side.queued && shares->side.serve != nullptr) {
            shares->side.queued = false;
            shares->side.serve();
            continue;
        }
        int waitMs = -1;
        if (deadlineMs >= 0) {
            waitMs = static_cast<int>(std::clamp<int64_t>(deadlineMs - MonotonicMs(), 0, INT32_MAX));
        }
        pollfd fds[3] = {{stop, POLLIN, 0}, {fd, events, 0}, {shares->side.fd, shares->side.events, 0}};
        // The idle work waits for a wait that finds nothing there.
        bool idle = waitMs != 0 && shares->idleWork != nullptr;
        int ready = poll(fds, 3, idle ? 0 : waitMs);
        if (idle && ready == 0) {
            void (*work)() = shares->idleWork;
            shares->idleWork = nullptr;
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
        if (fds[2].revents != 0 && shares->side.serve != nullptr) {
            int served = shares->side.fd;
            shares->side.serve();
            // A descriptor that shows an error would wake every wait at once from now on.
            if (shares->side.fd == served && (fds[2].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
                shares->side = WaitShares::SideWatch{};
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
    shares->side = WaitShares::SideWatch{fd, events, serve, queued};
}

void WhenIdle(void (*idle)())
{
    shares->idleWork = idle;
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
