// Plays the event script into the event loop, drawing the window again after every command.
#pragma once

#include <string>

#include "hosted/display/EventWait.h"
#include "hosted/toolkit/EventLoop.h"

namespace kivo {

// `source` is a file path or "-" for standard input. Returns when the script ends, the form closes
// or a stop signal comes; a script that cannot be read is reported and counts as an empty one. The
// script is waited for through `wait`. False when it could not be played as written: it could not be
// read, a line was skipped or named no control, or a screenshot or dump could not be written.
bool PlayScript(EventLoop& loop, const std::string& source, EventWait& wait);

} // namespace kivo
