// Which display the toolkit shows its windows on: a row per display the build has, and the rule.
#pragma once

#include <memory>
#include <string>

#include "hosted/toolkit/Display.h"

namespace kivo {

// What opening a display gave: the display, or why not.
struct DisplayOpening {
    std::unique_ptr<Display> display;
    std::string reason;
    // Not opened, and no error: the next display the environment names is tried instead (a Wayland
    // compositor that cannot place windows gives way to its X server).
    bool givesWay = false;
};

struct DisplayRow {
    // What KIVO_DISPLAY calls it.
    const char* name;
    // The environment variable that names a server of this kind (DISPLAY for X11); null for a display
    // that is used only when asked for.
    const char* environment;
    // Opens it; `named` is the variable's value, null when unset. `mayGiveWay`: a later row's variable
    // is set, so the display may give way to it instead of making do.
    DisplayOpening (*open)(const char* named, bool mayGiveWay);
};

// The rows of the displays this build has; CMake adds a row only where its display is built.
extern const DisplayRow kWaylandDisplayRow;
extern const DisplayRow kX11DisplayRow;
extern const DisplayRow kHeadlessDisplayRow;

struct DisplayChoice {
    // Null when none could be had; `error` then holds the one line to say.
    std::unique_ptr<Display> display;
    std::string error;
};

// The rule: KIVO_DISPLAY chooses a row by name; otherwise the first row whose variable is set. A
// display chosen or named that cannot be opened is an error, and so is none at all; one that gives
// way leaves the choice to the rows after it whose variable is set.
// `lookup` reads the environment.
DisplayChoice ChooseDisplay(const DisplayRow* const* rows, int count, const char* (*lookup)(const char*));

// ChooseDisplay over the build's rows and the process's environment.
DisplayChoice OpenDisplay();

} // namespace kivo
