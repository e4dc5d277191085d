// The one wait of every event loop: a descriptor, the stop signals and a deadline, on one clock.
#pragma once

#include <cstdint>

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

// Waits until `fd` (-1: none) shows one of `events` (or a hang-up or error), a stop signal comes
// (Stop; the signal is taken), or deadlineMs passes (-1: never). What is there is looked at once even
// when the deadline has passed; an interrupted wait goes on for the time left.
WakeUp WaitFor(int fd, short events, int64_t deadlineMs);

// A descriptor every wait also watches, for `events`, besides its own: a connection the program
// answers wherever it waits (the accessibility bus). When it shows one, or when `queued` says that
// messages were read already and wait in the connection's own queue, `serve` runs inside the wait,
// which then goes on. -1 for none.
void WatchAlso(int fd, short events, void (*serve)(), bool queued = false);

// Runs `idle` once, inside the first wait that finds nothing there yet and would block: work that must
// delay neither the first frame nor a run that never has to wait. Null to take it back.
void WhenIdle(void (*idle)());

// Makes `event` the Quit of a stop signal.
void MakeQuit(DisplayEvent& event);

// True, with `event` made Quit, when a stop signal is pending; the signal is taken.
bool TakeStop(DisplayEvent& event);

} // namespace kivo
