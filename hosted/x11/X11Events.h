// X events as the toolkit's display events.
#pragma once

#include "hosted/x11/X11Connection.h"

namespace kivo {

// Translates the event just taken from the queue; false when it means nothing to the toolkit, or
// nothing yet (the middle of a series of exposures). Motion already superseded in the queue is
// skipped, so the toolkit sees the pointer where it is now.
bool TranslateEvent(X11Connection& connection, XEvent& xevent, DisplayEvent& event);

} // namespace kivo
