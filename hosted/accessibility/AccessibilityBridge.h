// The toolkit's window on the accessibility bus (AT-SPI 2), for screen readers. Only when the session
// says assistive technology is on does it connect; otherwise, and on any failure, it does nothing.
// While connected, every wait of the session's one wait answers the bus (EventWait.h).
#pragma once

#include <cstdint>

#include "hosted/accessibility/AccessibleTree.h"
#include "hosted/display/Display.h"

namespace kivo {

class EventWait;

// After the window is drawn the first time. At the first wait of `wait` that finds nothing to do, the
// bridge asks the session bus whether to connect and, if so, registers the program with `tree` as
// its one window; if not, the waits hear the bus until the session turns it on. The tree and the wait
// must stay until AccessibleWindowHidden.
void AccessibleWindowShown(AccessibleTree& tree, EventWait& wait);
// What a reader is told of may have changed (the focus, the keyboard, a press): each change is told
// once.
void AccessibleWindowChanged();
// Offers a key pressed or let go to the screen readers that listen for keys, waiting a bounded time
// for their answer; true when one kept it for itself and the program must not act on it.
bool AccessibleKeyTaken(bool pressed, const KeyDetail& key);
void AccessibleWindowHidden();

} // namespace kivo
