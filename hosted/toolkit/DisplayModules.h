// The rows of the displays that are built as modules: each module, and with it its window system's
// libraries, is loaded only when its display is chosen.
#pragma once

#include "hosted/display/DisplayRow.h"

namespace kivo {

extern const DisplayRow kWaylandModuleRow;
extern const DisplayRow kX11ModuleRow;

} // namespace kivo
