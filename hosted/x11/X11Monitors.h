// Which part of the X screen is the toolkit's screen: the primary monitor, found as the server allows.
#pragma once

#include <vector>

#include "hosted/x11/X11Connection.h"

namespace kivo {

struct Monitor {
    // Root window coordinates.
    Rect bounds;
    bool primary = false;
};

// The one of `monitors` the toolkit uses: the primary; else the one that holds the root's origin;
// else the first. -1 when there are none.
int PickMonitor(const std::vector<Monitor>& monitors);

// Asks whether the server has RandR without waiting for the answer, which then comes with the next
// one the start waits for.
void AskForRandr(::Display* display);
// Sets RandR up in one round trip: its version, notices of screen, output and monitor changes on the
// root, and the active monitors, asked for together. Sets the connection's randrEventBase and
// randrMonitors; `monitors` gets RandR 1.5's monitors where the server has it.
void StartRandr(X11Connection& connection, std::vector<Monitor>& monitors);
// RandR 1.5's active monitors; false when the server (or the build) has no RandR 1.5.
bool ListRandrMonitors(const X11Connection& connection, std::vector<Monitor>& monitors);
// True when `event` is one of RandR's notices; the screen's new size is already Xlib's.
bool TakeRandrChange(int eventBase, const XEvent& event);

// Xinerama's first screen; false when the server (or the build) has no active Xinerama.
bool FirstXineramaScreen(::Display* display, Rect& screen);

// The toolkit's screen in root window coordinates: the pick among RandR's `monitors`, else
// Xinerama's first screen, else the whole X screen.
Rect MonitorAmong(::Display* display, int screen, const std::vector<Monitor>& monitors);
// The same, with RandR's monitors as they are now.
Rect ChooseMonitor(const X11Connection& connection);
// Sets the connection's monitor and monitors again, from RandR's monitors as they are now.
void ReadMonitorsAgain(X11Connection& connection);
// Keeps the bounds of `monitors` in the connection; its monitor alone when there are none.
void KeepMonitors(X11Connection& connection, const std::vector<Monitor>& monitors);

// Where `frame` goes to stand wholly on a monitor: on the one of `monitors` it overlaps most, else on
// `primary`; against that monitor's top and right edges when it is larger.
Rect KeepOnAMonitor(Rect frame, const std::vector<Rect>& monitors, Rect primary);

} // namespace kivo
