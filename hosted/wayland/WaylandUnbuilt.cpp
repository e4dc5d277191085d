// The Wayland display where the build has none: asking for it is a returned failure.
#include "hosted/wayland/WaylandDisplay.h"

namespace kivo {

std::unique_ptr<Display> OpenWaylandDisplay(bool, WaylandOutcome& outcome)
{
    outcome = WaylandOutcome::NotBuilt;
    return nullptr;
}

} // namespace kivo
