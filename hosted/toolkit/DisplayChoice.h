// Which display the toolkit shows its windows on: the rule over the rows (hosted/display/DisplayRow.h).
#pragma once

#include <memory>
#include <string>

#include "hosted/display/DisplayRow.h"

namespace kivo {

struct DisplayChoice {
    // Null when none could be had; `error` then holds the one line to say.
    std::unique_ptr<Display> display;
    std::string error;
    // With a display: a line to say on standard error, or "".
    std::string notice;
    // Without a display and without error: a stop signal came while one opened.
    bool stopped = false;
};

// The rule: KIVO_DISPLAY chooses a row by name; otherwise the first row whose variable is set. A
// display chosen that cannot be opened is an error, and so is none at all; one that is only named
// and cannot be opened leaves the choice to the rows after it whose variable is set, and the line
// says so. One that gives way leaves the choice to them too, and makes do itself when none of them
// opens. A stop signal while a display opens ends the choice.
// `lookup` reads the environment; the display opened waits through `wait`.
DisplayChoice ChooseDisplay(
    const DisplayRow* const* rows, int count, const char* (*lookup)(const char*), EventWait& wait);

// The build's rows, in the order the environment is asked about them: the build makes their table
// (DisplayRows.cpp in the build tree) from its kivo_add_display calls.
extern const DisplayRow* const kBuiltDisplayRows[];
extern const int kBuiltDisplayRowCount;

// ChooseDisplay over the build's rows and the process's environment.
DisplayChoice OpenDisplay(EventWait& wait);

} // namespace kivo
