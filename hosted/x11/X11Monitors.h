// Which part of the X screen is the toolkit's screen: the primary monitor, found as the server allows.
#pragma once

#include <vector>

#include "hosted/x11/XlibSafe.h"

namespace kivo {

struct Monitor {
    // Root window coordinates.
    Rect bounds;
    bool primary = false;
};

// The one of `monitors` the toolkit uses: the primary; else the one that holds the root's origin;
// else the first. -1 when there are none.
int PickMonitor(const std::vector<Monitor>& monitors);

// RandR 1.5's active monitors; false when the server (or the build) has no RandR 1.5.
bool ListRandrMonitors(::Display* display, ::Window root, std::vector<Monitor>& monitors);
// Asks RandR to tell of screen, output and monitor changes on `root`; the first event code of its
// notices, or -1 when the server (or the build) has no RandR.
int WatchRandrChanges(::Display* display, ::Window root);
// True when `event` is one of those notices; Xlib's idea of the screen's size is brought up to date.
bool TakeRandrChange(int eventBase, XEvent& event);

// Xinerama's first screen; false when the server (or the build) has no active Xinerama.
bool FirstXineramaScreen(::Display* display, Rect& screen);

// The toolkit's screen in root window coordinates: RandR's pick, else Xinerama's first screen, else
// the whole X screen.
Rect ChooseMonitor(::Display* display, int screen);

} // namespace kivo
