// A form's window moving: handed to the window manager, or made by the window itself where the
// manager cannot, and where the user leaves it.
#include "hosted/x11/X11Window.h"

#include "hosted/x11/X11WindowProperties.h"

namespace kivo {

bool X11Window::OuterBox(Rect& box) const
{
    ::Display* display = connection_.display;
    ::Window outer = window_;
    for (;;) {
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, outer, &root, &parent, &children, &count) == 0) {
            return false;
        }
        if (children != nullptr) {
            XFree(children);
        }
        if (parent == root || parent == 0) {
            break;
        }
        outer = parent;
    }
    ::Window root = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    if (XGetGeometry(display, outer, &root, &x, &y, &width, &height, &border, &depth) == 0) {
        return false;
    }
    box = Rect{x, y, ClampPosition(int64_t{width} + 2 * int64_t{border}), ClampPosition(int64_t{height} + 2 * int64_t{border})};
    return true;
}

bool X11Window::LearnFrame(Rect& frame)
{
    int clientX = 0;
    int clientY = 0;
    ::Window child = 0;
    if (!OuterBox(frame) || XTranslateCoordinates(connection_.display, window_, connection_.root, 0, 0, &clientX, &clientY, &child) == 0) {
        return false;
    }
    frameKnown_ = true;
    frameLeft_ = clientX - frame.x;
    frameTop_ = clientY - frame.y;
    frameWidth_ = frame.width;
    frameHeight_ = frame.height;
    return true;
}

void X11Window::KeepUserPlace(Rect frame)
{
    const Rect& monitor = connection_.monitor;
    int64_t right = int64_t{frame.x} + frame.width;
    rightGap_ = ClampPosition(int64_t{monitor.x} + monitor.width - right);
    top_ = ClampPosition(int64_t{frame.y} - monitor.y);
    wanted_.x = ClampPosition(right - wanted_.width);
    wanted_.y = frame.y;
    userPlaced_ = true;
}

void X11Window::NotePress(const XButtonEvent& event)
{
    if (event.button == Button1) {
        pressX_ = event.x_root;
        pressY_ = event.y_root;
    }
}

void X11Window::BeginMove()
{
    if (!ManagerSupports(connection_, connection_.atoms.netWmMoveResize)) {
        BeginOwnMove();
        return;
    }
    // A manager that took the first place as asked says nothing until this move ends: its word then
    // is the user's place, not one to correct.
    framePlaced_ = true;
    managerMoving_ = true;
    // The press's own grab would keep the pointer from the manager; whatever its time, it goes.
    XUngrabPointer(connection_.display, CurrentTime);
    constexpr long kMove = 8;
    constexpr long kFromApplication = 1;
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window_;
    message.xclient.message_type = connection_.atoms.netWmMoveResize;
    message.xclient.format = 32;
    message.xclient.data.l[0] = pressX_;
    message.xclient.data.l[1] = pressY_;
    message.xclient.data.l[2] = kMove;
    message.xclient.data.l[3] = Button1;
    message.xclient.data.l[4] = kFromApplication;
    XSendEvent(connection_.display, connection_.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
    XFlush(connection_.display);
}

void X11Window::BeginOwnMove()
{
    Rect frame;
    if (!LearnFrame(frame)) {
        return;
    }
    // Held until the release, wherever the pointer goes meanwhile.
    unsigned int events = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
    if (XGrabPointer(connection_.display, window_, False, events, GrabModeAsync, GrabModeAsync, None, None, CurrentTime) != GrabSuccess) {
        return;
    }
    framePlaced_ = true;
    ownMoving_ = true;
    ownOriginX_ = frame.x;
    ownOriginY_ = frame.y;
    ownAtX_ = frame.x;
    ownAtY_ = frame.y;
    ownAsked_ = false;
    ownShiftKnown_ = false;
    ownShiftX_ = 0;
    ownShiftY_ = 0;
}

void X11Window::AskOwnPlace()
{
    int askX = ClampPosition(int64_t{ownAtX_} - ownShiftX_);
    int askY = ClampPosition(int64_t{ownAtY_} - ownShiftY_);
    if (!ownShiftKnown_ && !ownAsked_) {
        ownAsked_ = true;
        ownAskedX_ = askX;
        ownAskedY_ = askY;
    }
    XMoveWindow(connection_.display, window_, askX, askY);
    XFlush(connection_.display);
}

void X11Window::LearnOwnShift(const XConfigureEvent& event)
{
    ownAsked_ = false;
    ownShiftKnown_ = true;
    ownShiftX_ = event.x - frameLeft_ - ownAskedX_;
    ownShiftY_ = event.y - frameTop_ - ownAskedY_;
    if (ownShiftX_ != 0 || ownShiftY_ != 0) {
        AskOwnPlace();
    }
}

bool X11Window::TakeOwnMove(const XEvent& event)
{
    if (!ownMoving_) {
        return false;
    }
    ::Display* display = connection_.display;
    if (event.type == MotionNotify) {
        // Without a manager the window stands where it is asked to; a manager without the move
        // request (twm) puts its frame about there, as far off each time.
        ownAtX_ = ClampPosition(int64_t{ownOriginX_} + event.xmotion.x_root - pressX_);
        ownAtY_ = ClampPosition(int64_t{ownOriginY_} + event.xmotion.y_root - pressY_);
        AskOwnPlace();
        return true;
    }
    if (event.type == ButtonRelease && event.xbutton.button == Button1) {
        ownMoving_ = false;
        XUngrabPointer(display, event.xbutton.time);
        XFlush(display);
        KeepUserPlace(Rect{ownAtX_, ownAtY_, frameWidth_, frameHeight_});
        return true;
    }
    // Other buttons mean nothing while the window moves.
    return event.type == ButtonPress || event.type == ButtonRelease;
}

} // namespace kivo
