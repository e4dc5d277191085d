// Which display the toolkit shows its windows on: a row per display the build has, and the rule.
#pragma once

#include <memory>
#include <string>

#include "hosted/toolkit/Display.h"

namespace kivo {

struct DisplayRow {
    // What KIVO_DISPLAY calls it.
    const char* name;
    // The environment variable that names a server of this kind (DISPLAY for X11); null for a display
    // that is used only when asked for.
    const char* environment;
    // Opens it; `named` is the variable's value, null when unset. On failure returns null and says
    // why in `reason`.
    std::unique_ptr<Display> (*open)(const char* named, std::string& reason);
};

// The rows of the displays this build has; CMake adds a row only where its display is built.
extern const DisplayRow kX11DisplayRow;
extern const DisplayRow kHeadlessDisplayRow;

struct DisplayChoice {
    // Null when none could be had; `error` then holds the one line to say.
    std::unique_ptr<Display> display;
    std::string error;
};

// The rule: KIVO_DISPLAY chooses a row by name; otherwise the first row whose variable is set. A
// display chosen or named that cannot be opened is an error, and so is none at all.
// `lookup` reads the environment.
DisplayChoice ChooseDisplay(const DisplayRow* const* rows, int count, const char* (*lookup)(const char*));

// ChooseDisplay over the build's rows and the process's environment.
DisplayChoice OpenDisplay();

} // namespace kivo
