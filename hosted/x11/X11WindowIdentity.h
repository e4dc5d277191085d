// What lets a desktop match a window to its menu entry: its class, its icon and the startup it ends.
#pragma once

#include <string>

#include "hosted/x11/X11Connection.h"

namespace kivo {

// WM_CLASS (the program's file name and the desktop id), _NET_WM_ICON from the pixels built into the
// display, and _NET_STARTUP_ID when the window ends a startup.
void SetWindowIdentity(const X11Connection& connection, ::Window window, const WindowSpec& request);

// Tells the desktop that the startup `id` is over, as "remove: ID=..." in _NET_STARTUP_INFO messages
// to the root: the busy pointer and the launch feedback go.
void EndStartup(const X11Connection& connection, ::Window window, const char* id);

// The message that ends the startup `id`, with the value quoted as the startup notices want it.
std::string StartupRemoveMessage(const char* id);

} // namespace kivo
