// SIGINT and SIGTERM as a descriptor to poll, so that an event loop can end cleanly on them.
#pragma once

namespace kivo {

// Blocks both signals for normal delivery and returns a close-on-exec, non-blocking signalfd that
// becomes readable when one is pending; made on first use, -1 when it cannot be made.
int StopSignalDescriptor();

// Consumes a pending stop signal from the descriptor; true when there was one.
bool TakeStopSignal();

} // namespace kivo
