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
    // Asks the window manager to move the window, where it tells that it can (_NET_WM_MOVERESIZE);
    // elsewhere the window follows the pointer itself until the left button goes up.
    void BeginMove() override;
    void Resize(int32_t width, int32_t height) override;

    ::Window Id() const { return window_; }
    // Follows where the server or a window manager put the window; puts the frame of a window manager
    // that ignores the window's gravity where the gravity says.
    void Configure(const XConfigureEvent& event);
    void Reparent(const XReparentEvent& event);
    // Keeps where the left button went down, which the window manager's move starts from.
    void NotePress(const XButtonEvent& event);
    // While the window moves itself: follows the pointer, and ends the move when the left button goes
    // up. False for an event that is no part of such a move.
    bool TakeOwnMove(const XEvent& event);
    // Places the window again by the rule it was placed by at first, against the connection's monitor
    // as it is now: its frame's top-right corner as far from the monitor's as it was asked to be from
    // the one it had then, or as the user last left it; a window the user moved stays wholly on a
    // monitor.
    void FollowMonitor();
    // The monitors changed: the manager's moves from here on are its own answer, not the user's.
    void ForgetManagerMove() { managerMoving_ = false; }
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
    // Grabs the pointer, which the window then follows.
    void BeginOwnMove();
    // Asks for the outer box at ownAt, as far off as the first answer showed.
    void AskOwnPlace();
    // The first answer to the window's own move: where the outer box landed against where it was asked.
    void LearnOwnShift(const XConfigureEvent& event);
    // The box of the outermost window that holds this one (a manager's frame, or the window itself)
    // in root coordinates, its border included; false when the server cannot tell.
    bool OuterBox(Rect& box) const;
    // Measures the frame around the window (the window itself without a manager): where the window
    // stands in it and its size.
    bool LearnFrame(Rect& frame);
    // Keeps where the user left the frame, as the distance of its top-right corner from the monitor's.
    void KeepUserPlace(Rect frame);
    // Sets wanted_ by the gaps from the monitor as it is now, kept wholly on a monitor when the user
    // placed the window; the manager's next word brings the frame's correction.
    void WantPlaceOnMonitor();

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
    // A new size was asked for and its notice has not come yet.
    bool resizeAsked_ = false;
    // Whether the manager's last word answers a move asked for while it ran, not the first map.
    bool moveAsked_ = false;
    // Where the left button last went down, in root coordinates.
    int pressX_ = 0;
    int pressY_ = 0;
    // The scale the gaps above were taken at.
    int32_t scale_ = 1;
    // The user moved the window: the gaps are the user's, not the program's.
    bool userPlaced_ = false;
    // The window manager moves the window for the user and tells of each step.
    bool managerMoving_ = false;
    // The window follows the pointer itself: its outer box from where it stood at the press to
    // where it is to stand now.
    bool ownMoving_ = false;
    int ownOriginX_ = 0;
    int ownOriginY_ = 0;
    int ownAtX_ = 0;
    int ownAtY_ = 0;
    // How far from the place asked the outer box lands (twm's frame border), as the answer to the
    // first move told; asked_ while that answer is awaited.
    bool ownAsked_ = false;
    bool ownShiftKnown_ = false;
    int ownAskedX_ = 0;
    int ownAskedY_ = 0;
    int ownShiftX_ = 0;
    int ownShiftY_ = 0;
    // The frame around the window, once measured: where the window stands in it, and its size.
    bool frameKnown_ = false;
    int32_t frameLeft_ = 0;
    int32_t frameTop_ = 0;
    int32_t frameWidth_ = 0;
    int32_t frameHeight_ = 0;
    Rect exposed_;
    // The request that last showed all of the window's visible part; 0 before one did.
    unsigned long wholeShownSerial_ = 0;
};

// `value` held within the 16 bits of an X11 position.
int32_t ClampPosition(int64_t value);

// After screens or monitors changed: chooses the monitor anew and places every window on it again.
void FollowMonitors(X11Connection& connection);

} // namespace kivo
