// The stop signals SIGINT, SIGTERM and SIGHUP: they end the process with status 0 wherever they come,
// and in the event loop through a descriptor that the one wait (EventWait.h) watches, so that the loop
// ends cleanly on them.
#pragma once

namespace kivo {

// For the toolkit's start: until a wait catches them, a stop signal ends the process at once with
// status 0 (one that is ignored, as under nohup, stays ignored), and a pipe closed under standard
// output or error makes a write fail instead of ending the process.
void TakeProcessSignals();

// Blocks the stop signals that are not ignored for normal delivery and returns a close-on-exec,
// non-blocking signalfd that becomes readable when one is pending; -1, with the signals as they were,
// when it cannot be made. They stay blocked when the descriptor is closed: a stop that comes after
// the loop is over must not cut short what the program does next.
int MakeStopSignalDescriptor();

// Consumes a pending stop signal from the descriptor; true when there was one.
bool ReadStopSignal(int descriptor);

} // namespace kivo
