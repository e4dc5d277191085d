// The one wait of every event loop: the stop signals, the descriptor of whoever waits, the sources
// watched besides and a deadline, on one clock.
#pragma once

#include <cstdint>
#include <vector>

#include "hosted/display/Display.h"

namespace kivo {

// CLOCK_MONOTONIC in milliseconds: the clock of every deadline here.
int64_t MonotonicMs();

// The deadline timeoutMs from now; -1 (none) for a negative timeout.
int64_t DeadlineAfter(int32_t timeoutMs);

enum class Wake { Ready, Stop, Timeout, Failed };

struct WakeUp {
    Wake why = Wake::Timeout;
    // What the descriptor showed (poll's revents), for Ready.
    short shown = 0;
};

// Makes `event` the Quit of a stop signal.
void MakeQuit(DisplayEvent& event);

// The toolkit session owns the one wait of the process and hands it to the display it opens and to
// the accessibility bridge; everything that waits on a descriptor waits through it.
class EventWait {
public:
    using Handler = void (*)(void* context);

    EventWait() = default;
    ~EventWait();
    EventWait(const EventWait&) = delete;
    EventWait& operator=(const EventWait&) = delete;

    // From now on a stop signal waits for a wait instead of ending the process (StopSignals.h): the
    // signals are blocked and the wait watches their descriptor. Until then only the process's handlers
    // see them. False when the descriptor cannot be made; later calls keep what the first made.
    bool CatchStopSignals();

    // Serves `fd` inside every wait from now on: when it shows one of `events` (or a hang-up or an
    // error), `handler` runs with `context`, and the wait goes on. A descriptor watched already gets
    // the new events and handler. One that shows an error and is still watched after its handler ran
    // is dropped, as it would wake every wait at once. A negative descriptor is not watched.
    void Watch(int fd, short events, Handler handler, void* context);
    void Unwatch(int fd);
    // What the handler of `fd` answers has been read already into a queue of its own: the next wait
    // runs the handler without looking at the descriptor.
    void ServeQueued(int fd);

    // Runs `idle` once, inside the first wait that finds nothing there yet and would block: work that
    // must delay neither the first frame nor a run that never has to wait. Null to take it back. A
    // wait runs one such piece at most, so that what comes meanwhile waits for one piece: idle work
    // given from inside idle work runs in a later wait.
    void WhenIdle(Handler idle, void* context);

    // Waits until `fd` (-1: none) shows one of `events` (or a hang-up or error), a stop signal comes
    // (Stop), or deadlineMs passes (-1: never). What is there is looked at once even when the deadline
    // has passed; an interrupted wait goes on for the time left. A stop is kept until TakeStop: every
    // wait ends at once on it, also one that a handler or the idle work waits in, so that a short
    // wait inside the loop cannot hide it from the loop. A source is served neither inside its own
    // handler nor in a wait for its own descriptor: whoever waits there reads it.
    WakeUp WaitFor(int fd, short events, int64_t deadlineMs);

    // True when a stop signal came, kept since a wait met it or pending now; it is taken. What ends
    // the loop takes it.
    bool TakeStop();
    // The same, with `event` made Quit.
    bool TakeStop(DisplayEvent& event);

private:
    struct Source {
        int fd;
        short events;
        Handler handler;
        void* context;
        // Read already, for ServeQueued.
        bool queued;
        // Its handler runs: the waits inside it pass over the source. A source watched anew inside the
        // handler is not.
        bool serving;
    };

    Source* Find(int fd);
    // Runs the handler of the source at `fd`, which showed `shown`.
    void Serve(int fd, short shown);
    // The source to serve before any wait; null when none.
    Source* Queued(int waiterFd);

    // -2 until CatchStopSignals, -1 when it failed.
    int stop_ = -2;
    bool stopped_ = false;
    std::vector<Source> sources_;
    Handler idle_ = nullptr;
    void* idleContext_ = nullptr;
};

} // namespace kivo
