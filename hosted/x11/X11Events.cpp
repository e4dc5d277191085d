// Mouse, keyboard, exposure and window-manager events from the X server, in the toolkit's terms.
#include "hosted/x11/X11Events.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>

#include "hosted/display/EventWait.h"
#include "hosted/x11/X11Monitors.h"
#include "hosted/x11/X11Settings.h"
#include "hosted/x11/X11Window.h"

namespace kivo {
namespace {

X11Window* WindowOf(const X11Connection& connection, ::Window id)
{
    for (X11Window* window : connection.windows) {
        if (window->Id() == id) {
            return window;
        }
    }
    return nullptr;
}

Key KeyOf(KeySym symbol)
{
    switch (symbol) {
    case XK_Tab:
    case XK_ISO_Left_Tab:
    case XK_KP_Tab:
        return Key::Tab;
    case XK_Return:
    case XK_KP_Enter:
        return Key::Enter;
    case XK_space:
    case XK_KP_Space:
        return Key::Space;
    case XK_Escape:
        return Key::Escape;
    case XK_Up:
    case XK_KP_Up:
        return Key::Up;
    case XK_Down:
    case XK_KP_Down:
        return Key::Down;
    case XK_Left:
    case XK_KP_Left:
        return Key::Left;
    case XK_Right:
    case XK_KP_Right:
        return Key::Right;
    case XK_Home:
    case XK_KP_Home:
        return Key::Home;
    case XK_End:
    case XK_KP_End:
        return Key::End;
    default:
        return Key::Other;
    }
}

// What a screen reader hears of the key: the symbol and characters with the modifiers applied.
void DescribeKey(XKeyEvent& key, KeyDetail& detail)
{
    KeySym typed = NoSymbol;
    char text[sizeof detail.text] = {};
    int length = XLookupString(&key, text, sizeof text - 1, &typed, nullptr);
    detail.symbol = static_cast<uint32_t>(typed);
    detail.code = key.keycode;
    detail.modifiers = key.state & 0xFF;
    detail.time = static_cast<uint32_t>(key.time);
    // Control characters (Tab, Return, Ctrl+letter) are no text: the key is named instead.
    detail.typing = length > 0 && static_cast<unsigned char>(text[0]) >= 0x20 && text[0] != 0x7F;
    const char* name = XKeysymToString(typed);
    snprintf(detail.text, sizeof detail.text, "%s", detail.typing ? text : name != nullptr ? name : "");
}

bool TranslateKey(XKeyEvent& key, DisplayEvent& event)
{
    // The unshifted symbol names the key; some layouts give Tab's as ISO_Left_Tab, which means Shift.
    KeySym symbol = XLookupKeysym(&key, 0);
    event.kind = key.type == KeyPress ? DisplayEvent::Kind::KeyDown : DisplayEvent::Kind::KeyUp;
    event.key = KeyOf(symbol);
    event.shift = (key.state & ShiftMask) != 0 || symbol == XK_ISO_Left_Tab;
    event.x = key.x;
    event.y = key.y;
    DescribeKey(key, event.detail);
    return true;
}

// The keyboard came or went. Moves of the focus inside the window and the grabs of a window
// manager's shortcuts change nothing; focus that follows the pointer (no manager) counts.
bool TranslateFocus(const XFocusChangeEvent& focus, DisplayEvent& event)
{
    if (focus.detail == NotifyInferior || focus.mode == NotifyGrab || focus.mode == NotifyUngrab) {
        return false;
    }
    event.kind = focus.type == FocusIn ? DisplayEvent::Kind::KeyboardGained : DisplayEvent::Kind::KeyboardLost;
    return true;
}

bool TranslateButton(const XButtonEvent& button, DisplayEvent& event)
{
    // Buttons 4 and up are the wheel's steps, which the toolkit has no use for: a step over a
    // button must not press it.
    if (button.button < Button1 || button.button > Button3) {
        return false;
    }
    event.kind = button.type == ButtonPress ? DisplayEvent::Kind::MouseDown : DisplayEvent::Kind::MouseUp;
    event.x = button.x;
    event.y = button.y;
    event.button = static_cast<int32_t>(button.button);
    event.shift = (button.state & ShiftMask) != 0;
    return true;
}

bool TranslateMotion(::Display* display, XEvent& xevent, DisplayEvent& event)
{
    while (XEventsQueued(display, QueuedAlready) > 0) {
        XEvent next;
        XPeekEvent(display, &next);
        if (next.type != MotionNotify || next.xmotion.window != xevent.xmotion.window) {
            break;
        }
        XNextEvent(display, &xevent);
    }
    event.kind = DisplayEvent::Kind::MouseMove;
    event.x = xevent.xmotion.x;
    event.y = xevent.xmotion.y;
    event.shift = (xevent.xmotion.state & ShiftMask) != 0;
    return true;
}

// The pointer leaving is told as a move to where it went, outside the window, so hovering ends.
bool TranslateLeave(const XCrossingEvent& crossing, DisplayEvent& event)
{
    if (crossing.mode != NotifyNormal) {
        return false;
    }
    event.kind = DisplayEvent::Kind::MouseMove;
    event.x = crossing.x;
    event.y = crossing.y;
    return true;
}

bool TranslateMessage(const X11Connection& connection, const XClientMessageEvent& message, DisplayEvent& event)
{
    if (message.message_type != connection.atoms.wmProtocols || message.format != 32 ||
        static_cast<Atom>(message.data.l[0]) != connection.atoms.wmDeleteWindow) {
        return false;
    }
    event.kind = DisplayEvent::Kind::Close;
    return true;
}

} // namespace

bool TranslateEvent(X11Connection& connection, XEvent& xevent, DisplayEvent& event)
{
    event = DisplayEvent{};
    X11Window* window = WindowOf(connection, xevent.xany.window);
    if (xevent.type == MappingNotify) {
        XRefreshKeyboardMapping(&xevent.xmapping);
        return false;
    }
    // A changed layout is read again at once, so keys are read by the one now in force.
    if (xevent.type == connection.keyboardEventBase) {
        XkbEvent& keyboard = reinterpret_cast<XkbEvent&>(xevent);
        if (keyboard.any.xkb_type == XkbMapNotify) {
            XkbRefreshKeyboardMapping(&keyboard.map);
        }
        return false;
    }
    // Acted on once the burst of notices is over, not once for each of them.
    if (TakeRandrChange(connection.randrEventBase, xevent)) {
        connection.monitorsChanged = true;
        connection.monitorsChangedMs = MonotonicMs();
        for (X11Window* each : connection.windows) {
            each->ForgetManagerMove();
        }
        return false;
    }
    bool rescaled = false;
    if (TakeSettingsChange(connection, xevent, rescaled)) {
        event.kind = DisplayEvent::Kind::Rescale;
        return rescaled;
    }
    if (window == nullptr) {
        return false;
    }
    switch (xevent.type) {
    case KeyPress:
    case KeyRelease:
        return TranslateKey(xevent.xkey, event);
    case ButtonPress:
        if (window->TakeOwnMove(xevent)) {
            return false;
        }
        window->NotePress(xevent.xbutton);
        return TranslateButton(xevent.xbutton, event);
    case ButtonRelease:
        return !window->TakeOwnMove(xevent) && TranslateButton(xevent.xbutton, event);
    case MotionNotify:
        // The last motion queued moves a window that follows the pointer itself.
        return TranslateMotion(connection.display, xevent, event) && !window->TakeOwnMove(xevent);
    case LeaveNotify:
        return TranslateLeave(xevent.xcrossing, event);
    case FocusIn:
    case FocusOut:
        return TranslateFocus(xevent.xfocus, event);
    case ClientMessage:
        return TranslateMessage(connection, xevent.xclient, event);
    case Expose:
        event.kind = kExposeEvent;
        return window->AddExposure(xevent.xexpose, event.area);
    case ConfigureNotify:
        window->Configure(xevent.xconfigure);
        return false;
    case ReparentNotify:
        window->Reparent(xevent.xreparent);
        return false;
    default:
        return false;
    }
}

} // namespace kivo
