// Displays built as modules: each module, and with it its window system's libraries, is loaded only
// when its display is chosen.
#pragma once

#include "hosted/display/DisplayRow.h"

namespace kivo {

// Loads the module `file` from the program's modules and opens its display as the row's opener does.
DisplayOpening OpenDisplayModule(const char* file, const char* named, bool mayGiveWay, EventWait& wait);

} // namespace kivo
