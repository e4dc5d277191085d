// The properties that tell a window manager how to treat a form's window.
#pragma once

#include "hosted/x11/X11Connection.h"

namespace kivo {

// Title, class, protocols, no decorations, the program's own position and size, and the opacity.
void SetWindowProperties(const X11Connection& connection, ::Window window, const WindowSpec& request, Rect placement);

// The place and the one size the window has, as the program's own choice (WM_NORMAL_HINTS).
void SetPlacementHints(const X11Connection& connection, ::Window window, Rect placement);

// Whether the running window manager lists `feature` in the root's _NET_SUPPORTED.
bool ManagerSupports(const X11Connection& connection, Atom feature);

} // namespace kivo
