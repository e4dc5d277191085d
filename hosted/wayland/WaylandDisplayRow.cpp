// The Wayland display's row in the toolkit's choice: KIVO_DISPLAY=wayland, or WAYLAND_DISPLAY set.
#include "hosted/display/DisplayRow.h"
#include "hosted/wayland/WaylandDisplay.h"

namespace kivo {

const DisplayRow kWaylandDisplayRow{"wayland", "WAYLAND_DISPLAY", OpenWaylandDisplay};

} // namespace kivo
