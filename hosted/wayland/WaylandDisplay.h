// The toolkit's display on a Wayland compositor, through libwayland-client.
#pragma once

#include "hosted/display/DisplayRow.h"

namespace kivo {

// Opens the display on the compositor `named` names (null: the default one). Without layer-shell it
// gives way when `mayGiveWay`, else makes do with an ordinary window. Its waits go through `wait`.
DisplayOpening OpenWaylandDisplay(const char* named, bool mayGiveWay, EventWait& wait);

} // namespace kivo
