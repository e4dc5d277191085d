// The one wait of every event loop: the stop signals, the waiter's descriptor, the watched sources.
#include "hosted/display/EventWait.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>

#include "hosted/display/StopSignals.h"

namespace kivo {

namespace {

constexpr int kNotCaught = -2;
constexpr short kBroken = POLLERR | POLLHUP | POLLNVAL;
// The descriptors of one wait that fit on the stack: the stop signals', the waiter's and a few sources.
constexpr size_t kOnStack = 8;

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

void MakeQuit(DisplayEvent& event)
{
    event = DisplayEvent{};
    event.kind = DisplayEvent::Kind::Quit;
}

EventWait::~EventWait()
{
    if (stop_ >= 0) {
        close(stop_);
    }
}

bool EventWait::CatchStopSignals()
{
    if (stop_ == kNotCaught) {
        stop_ = MakeStopSignalDescriptor();
    }
    return stop_ >= 0;
}

EventWait::Source* EventWait::Find(int fd)
{
    for (Source& source : sources_) {
        if (source.fd == fd) {
            return &source;
        }
    }
    return nullptr;
}

void EventWait::Watch(int fd, short events, Handler handler, void* context)
{
    if (fd < 0 || handler == nullptr) {
        return;
    }
    Source* source = Find(fd);
    if (source == nullptr) {
        sources_.push_back(Source{fd, events, handler, context, false, false});
        return;
    }
    source->events = events;
    source->handler = handler;
    source->context = context;
}

void EventWait::Unwatch(int fd)
{
    sources_.erase(std::remove_if(sources_.begin(), sources_.end(), [fd](const Source& s) { return s.fd == fd; }),
        sources_.end());
}

void EventWait::ServeQueued(int fd)
{
    Source* source = Find(fd);
    if (source != nullptr) {
        source->queued = true;
    }
}

void EventWait::WhenIdle(Handler idle, void* context)
{
    idle_ = idle;
    idleContext_ = context;
}

EventWait::Source* EventWait::Queued(int waiterFd)
{
    for (Source& source : sources_) {
        if (source.queued && !source.serving && source.fd != waiterFd) {
            return &source;
        }
    }
    return nullptr;
}

void EventWait::Serve(int fd, short shown)
{
    Source* source = Find(fd);
    source->queued = false;
    source->serving = true;
    // The handler may watch and unwatch, which moves the sources: they are looked up again after it.
    source->handler(source->context);
    source = Find(fd);
    // One that is not serving was watched anew inside the handler, for a descriptor of the same number.
    if (source == nullptr || !source->serving) {
        return;
    }
    source->serving = false;
    if ((shown & kBroken) != 0) {
        Unwatch(fd);
    }
}

WakeUp EventWait::WaitFor(int fd, short events, int64_t deadlineMs)
{
    bool idled = false;
    for (;;) {
        if (stopped_) {
            return WakeUp{Wake::Stop, 0};
        }
        if (Source* queued = Queued(fd)) {
            Serve(queued->fd, 0);
            continue;
        }
        int waitMs = -1;
        if (deadlineMs >= 0) {
            waitMs = static_cast<int>(std::clamp<int64_t>(deadlineMs - MonotonicMs(), 0, INT32_MAX));
        }
        // The stop signals', the waiter's, then one per source. Each wait has its own: a handler may
        // wait inside this one. poll passes over a negative descriptor, so a missing one costs
        // nothing, and one keeps the place of a source that is passed over.
        size_t count = 2 + sources_.size();
        pollfd onStack[kOnStack];
        std::unique_ptr<pollfd[]> onHeap;
        pollfd* polled = onStack;
        if (count > kOnStack) {
            onHeap.reset(new (std::nothrow) pollfd[count]);
            polled = onHeap.get();
            if (polled == nullptr) {
                return WakeUp{Wake::Failed, 0};
            }
        }
        polled[0] = pollfd{stop_, POLLIN, 0};
        polled[1] = pollfd{fd, events, 0};
        for (size_t i = 0; i < sources_.size(); ++i) {
            const Source& source = sources_[i];
            bool passed = source.serving || source.fd == fd;
            polled[2 + i] = pollfd{passed ? -1 : source.fd, source.events, 0};
        }
        // The idle work waits for a wait that finds nothing there.
        bool idle = waitMs != 0 && idle_ != nullptr && !idled;
        int ready = poll(polled, count, idle ? 0 : waitMs);
        if (idle && ready == 0) {
            Handler work = idle_;
            idle_ = nullptr;
            idled = true;
            work(idleContext_);
            continue;
        }
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0) {
            return WakeUp{Wake::Failed, 0};
        }
        if ((polled[0].revents & POLLIN) != 0 && ReadStopSignal(stop_)) {
            stopped_ = true;
            return WakeUp{Wake::Stop, 0};
        }
        if (polled[1].revents != 0) {
            return WakeUp{Wake::Ready, polled[1].revents};
        }
        // One source a round: its handler may change the others.
        const pollfd* shown = std::find_if(polled + 2, polled + count, [](const pollfd& p) { return p.revents != 0; });
        if (ready > 0 && shown != polled + count) {
            Serve(shown->fd, shown->revents);
            continue;
        }
        if (ready == 0 || (deadlineMs >= 0 && MonotonicMs() >= deadlineMs)) {
            return WakeUp{Wake::Timeout, 0};
        }
    }
}

bool EventWait::TakeStop()
{
    if (stopped_) {
        stopped_ = false;
        return true;
    }
    return stop_ >= 0 && ReadStopSignal(stop_);
}

bool EventWait::TakeStop(DisplayEvent& event)
{
    if (!TakeStop()) {
        return false;
    }
    MakeQuit(event);
    return true;
}

} // namespace kivo
