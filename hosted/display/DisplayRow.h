// A display's row in the toolkit's choice: its name, the variable that names its server, and how it
// is opened.
#pragma once

#include <memory>
#include <string>

#include "hosted/display/Display.h"
#include "hosted/display/EventWait.h"

namespace kivo {

// What opening a display gave: the display, or why not.
struct DisplayOpening {
    std::unique_ptr<Display> display;
    std::string reason;
    // Not opened, and no error: the next display the environment names is tried instead (a Wayland
    // compositor that cannot place windows gives way to its X server).
    bool givesWay = false;
    // Not opened: a stop signal came while it opened (it is kept in the wait). Nothing else is tried.
    bool stopped = false;
    // Opened, with something the user must know (the window cannot go where it was asked): one line
    // without the program's prefix.
    std::string notice;
};

// Opens a display; `named` is its variable's value, null when unset. `mayGiveWay`: a later row's
// variable is set, so the display may give way to it instead of making do. The display waits through
// `wait`, which outlives it.
using DisplayOpener = DisplayOpening (*)(const char* named, bool mayGiveWay, EventWait& wait);

struct DisplayRow {
    // What KIVO_DISPLAY calls it.
    const char* name;
    // The environment variable that names a server of this kind (DISPLAY for X11); null for a display
    // that is used only when asked for.
    const char* environment;
    DisplayOpener open;
};

} // namespace kivo
