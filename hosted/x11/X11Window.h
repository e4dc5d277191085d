// A form's window on the X server: placed, titled and shown with pixels from the toolkit's canvas.
#pragma once

#include <memory>

#include "hosted/x11/X11Connection.h"

namespace kivo {

class X11Window : public DisplayWindow {
public:
    // Makes and maps the window for `request`, no larger than the screen; null when it cannot be made.
    // The connection must outlive the window.
    static std::unique_ptr<X11Window> Create(X11Connection& connection, const WindowSpec& request);
    ~X11Window() override;
    X11Window(const X11Window&) = delete;
    X11Window& operator=(const X11Window&) = delete;

    Rect Visible() const override;
    void Present(const Canvas& canvas, Rect area) override;
    // Asks the window manager to move the window, where it tells that it can (_NET_WM_MOVERESIZE).
    void BeginMove() override;

    ::Window Id() const { return window_; }
    // Follows where the server or a window manager put the window; puts the frame of a window manager
    // that ignores the window's gravity where the gravity says.
    void Configure(const XConfigureEvent& event);
    void Reparent(const XReparentEvent& event);
    // Keeps where the left button went down, which the window manager's move starts from.
    void NotePress(const XButtonEvent& event);
    // Places the window again by the rule it was placed by at first, against the connection's monitor
    // as it is now: as far from the monitor's top-right corner as it was asked to be from the one it
    // had then.
    void FollowMonitor();
    // Gathers a series of exposures; true with their bounding area once the series ends.
    bool AddExposure(const XExposeEvent& event, Rect& area);

private:
    X11Window(X11Connection& connection, ::Window window, GC gc, Rect placement);
    // The canvas's rows as they are, for a visual that stores pixels as the canvas does.
    void PresentBorrowed(const Canvas& canvas, Rect area);
    // Pixel by pixel into the visual's own layout.
    void PresentConverted(const Canvas& canvas, Rect area);
    // Moves the window once so that its window manager's frame has its top-right corner where the
    // window's was asked to be, when the manager placed the frame elsewhere.
    void PlaceFrame();

    X11Connection& connection_;
    ::Window window_;
    GC gc_;
    // Screen coordinates and the size the window really has.
    Rect placement_;
    // Where the window was asked to be, in screen coordinates.
    Rect wanted_;
    // How far that was from the right edge and the top of the monitor.
    int32_t rightGap_ = 0;
    int32_t top_ = 0;
    bool reparented_ = false;
    bool framePlaced_ = false;
    // Whether the manager's last word answers a move asked for while it ran, not the first map.
    bool moveAsked_ = false;
    // Where the left button last went down, in root coordinates.
    int pressX_ = 0;
    int pressY_ = 0;
    Rect exposed_;
    // The request that last showed all of the window's visible part; 0 before one did.
    unsigned long wholeShownSerial_ = 0;
};

// After screens or monitors changed: chooses the monitor anew and places every window on it again.
void FollowMonitors(X11Connection& connection);

} // namespace kivo
