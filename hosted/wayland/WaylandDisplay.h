// The toolkit's display on a Wayland compositor, through libwayland-client and xkbcommon.
#pragma once

#include <memory>

#include "hosted/toolkit/Display.h"

namespace kivo {

enum class WaylandOutcome {
    Opened,
    // No compositor at WAYLAND_DISPLAY, or it lacks what every window needs.
    Unreachable,
    // The compositor cannot place windows (no layer-shell) and no ordinary window was wanted.
    NoLayerShell,
    // This build has no Wayland display.
    NotBuilt,
};

// Connects to the compositor WAYLAND_DISPLAY names. Where it has no layer-shell, the display makes
// ordinary toplevel windows when `toplevelWithoutLayers` (saying so once on standard error), and
// is not opened otherwise. Null with the reason in `outcome` when not opened.
std::unique_ptr<Display> OpenWaylandDisplay(bool toplevelWithoutLayers, WaylandOutcome& outcome);

} // namespace kivo
