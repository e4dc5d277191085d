// The stop signals SIGINT, SIGTERM and SIGHUP: they end the process with status 0 wherever they come,
// and in the event loop through a descriptor to poll, so that the loop ends cleanly on them.
#pragma once

namespace kivo {

// For the toolkit's start: until a loop takes them, a stop signal ends the process at once with status
// 0 (one that is ignored, as under nohup, stays ignored), and a pipe closed under standard output or
// error makes a write fail instead of ending the process.
void TakeProcessSignals();

// Blocks the stop signals that are not ignored for normal delivery and returns a close-on-exec,
// non-blocking signalfd that becomes readable when one is pending; made on first use, -1 when it
// cannot be made.
int StopSignalDescriptor();

// Consumes a pending stop signal from the descriptor; true when there was one.
bool TakeStopSignal();

} // namespace kivo
