// Whether anything takes connections where a display name points, for telling a server that refused
// the client from one that is not there.
#pragma once

#include "hosted/display/EventWait.h"

namespace kivo {

// `displayName` as Xlib reads it (null: DISPLAY): "[host]:N[.S]", "unix:N" or a socket path before
// ":N". True when a connection to its socket is accepted within a second, waited for through `wait`.
bool XServerListens(const char* displayName, EventWait& wait);

} // namespace kivo
