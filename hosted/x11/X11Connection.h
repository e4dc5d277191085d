// What the X11 display and its windows share: the connection, the screen, the visual and the atoms.
#pragma once

#include <vector>

#include "hosted/x11/PixelFormat.h"
#include "hosted/x11/XlibSafe.h"

namespace kivo {

class X11Window;

struct X11Atoms {
    Atom wmProtocols = 0;
    Atom wmDeleteWindow = 0;
    Atom motifWmHints = 0;
    Atom netWmName = 0;
    Atom netWmIconName = 0;
    Atom netWmPid = 0;
    Atom netWmWindowOpacity = 0;
    Atom utf8String = 0;
    Atom netSupported = 0;
    Atom netWmMoveResize = 0;
    Atom netWmIcon = 0;
    Atom netStartupId = 0;
    Atom netStartupInfoBegin = 0;
    Atom netStartupInfo = 0;
};

// What the scale follows besides the resources: the XSETTINGS manager of the screen, where one runs.
struct X11SettingsWatch {
    Atom selection = 0;
    Atom settings = 0;
    Atom manager = 0;
    // The manager's window; 0 while none runs.
    ::Window owner = 0;
    // Looked for once, after the first frame, so that the start does not wait for it.
    bool lookedFor = false;
    // The scale the resources' Xft.dpi asks for, and the manager's Xft/DPI (0 without it), which
    // goes first.
    int32_t resourceScale = 1;
    int32_t settingsScale = 0;
};

struct X11Connection {
    ::Display* display = nullptr;
    int screen = 0;
    ::Window root = 0;
    // The toolkit's screen in root window coordinates: the primary monitor.
    Rect monitor;
    // Every monitor, which a window the user moved is kept wholly on; `monitor` alone where the server
    // lists none.
    std::vector<Rect> monitors;
    // Device pixels a side of one toolkit pixel that the server's users ask for.
    int32_t scale = 1;
    X11SettingsWatch settings;
    Visual* visual = nullptr;
    int depth = 0;
    // Made only when the visual is not the screen's default one; 0 otherwise.
    Colormap colormap = 0;
    PixelFormat format;
    X11Atoms atoms;
    // The first event code of the keyboard extension, so that its notices of a changed keyboard
    // mapping are seen; -1 without it.
    int keyboardEventBase = -1;
    // The first event code of RandR's notices of changed screens and monitors; -1 without it. Set
    // when one came and the windows have not been placed again since.
    int randrEventBase = -1;
    // Whether the server tells of monitors (RandR 1.5).
    bool randrMonitors = false;
    bool monitorsChanged = false;
    // When the last of those notices came (MonotonicMs).
    int64_t monitorsChangedMs = 0;
    // The windows that are open, so that events can be routed to them.
    std::vector<X11Window*> windows;
};

// Interns every atom the display uses, in one round trip; false when the server refuses.
bool InternAtoms(::Display* display, X11Atoms& atoms);

// Asks to be told when the keyboard mapping changes (a layout switched while the program runs).
void WatchKeyboardMapping(X11Connection& connection);

// Picks a TrueColor visual the canvas can be shown through: the default one when it is TrueColor,
// else a 24-bit TrueColor one with a colormap of its own. False when the screen has none.
bool ChooseVisual(X11Connection& connection);

} // namespace kivo
