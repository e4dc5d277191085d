// A form's input: the mouse to the child under it or to the frame, the keys to the focus.
#include <cstdlib>
#include <new>

#include "hosted/toolkit/Focus.h"
#include "hosted/toolkit/FormWindow.h"
#include "hosted/toolkit/FrameMetrics.h"
#include "hosted/toolkit/Messages.h"
#include "hosted/toolkit/ToolkitAccess.h"
#include "platform/Form.h"

namespace System::Kivo::Forms {

using kivo::FormWindow;
using kivo::PointerState;
using kivo::ToolkitAccess;

namespace {

// The index in Controls of the topmost child, the last added, whose bounds hold the window point;
// -1 when none does.
int32_t ChildIndexAt(Form& form, FormWindow& window, int32_t x, int32_t y)
{
    auto* children = form.Controls.pointer;
    // The point becomes a rectangle of one pixel, so a point outside the client area is expected
    // to give an empty span and ends as -1. The span's left and top are then the point in the
    // coordinates the child index works in.
    kivo::ClientSpan point = kivo::ToClientSpan(form, kivo::Rect{x, y, 1, 1});
    if (children == nullptr || point.right <= point.left) {
        return -1;
    }
    return window.children().ChildAt(*children, point.left, point.top);
}

Control* ChildAt(Form& form, FormWindow& window, int32_t x, int32_t y)
{
    int32_t index = ChildIndexAt(form, window, x, y);
    return index >= 0 ? form.Controls.pointer->items[index].pointer : nullptr;
}

// Hands a mouse message to `target` (a child, or the form's client area) in its own coordinates.
void SendMouse(Form& form, Control& target, unsigned int message, const MouseEventArgs& windowArgs)
{
    kivo::Rect origin = &target == &form ? kivo::ClientRect(form) : kivo::ChildWindowRect(form, target);
    // Subtracting in 64 bits keeps extreme positions from overflowing before the result is
    // narrowed. A window x of 50 over a child starting at 30 arrives as 20; left of that child it
    // is negative, which a captured move can produce.
    auto* args = new (std::nothrow) MouseEventArgs(kivo::Saturate(int64_t{windowArgs.x} - origin.x),
        kivo::Saturate(int64_t{windowArgs.y} - origin.y), windowArgs.button);
    Pointer<EventArgs> e(args);
    if (e.pointer == nullptr) {
        return;
    }
    // The child's own share could go in its handlers; this one keeps it alive until they return.
    Pointer<Control> hold(&target);
    if (&target == &form) {
        // The base class is named outright because Form::WndProc would route the mouse message
        // back through MouseDown, MouseMove or MouseUp to here, without end.
        form.Control::WndProc(message, e);
    } else {
        target.WndProc(message, e);
    }
}

void SetHot(FormWindow& window, Control* child)
{
    PointerState& pointer = window.pointer();
    if (pointer.hot == child) {
        return;
    }
    // The old control is held and `hot` already names the new one before any handler runs, so a
    // handler that looks at the state sees the change as made.
    Pointer<Control> old(pointer.hot);
    pointer.hot = child;
    if (old.pointer != nullptr) {
        old->OnMouseLeave(Pointer<EventArgs>(new (std::nothrow) EventArgs()));
    }
    if (child != nullptr) {
        Pointer<Control> hold(child);
        child->OnMouseEnter(Pointer<EventArgs>(new (std::nothrow) EventArgs()));
    }
}

void MouseDown(Form& form, FormWindow& window, const Pointer<MouseEventArgs>& e)
{
    PointerState& pointer = window.pointer();
    bool left = e->button == MouseButton::Left;
    // While a left press is held, further presses of any button are dropped, so one capture can't
    // replace another.
    if (pointer.capture != nullptr || pointer.frameCapture) {
        return;
    }
    auto hit = static_cast<kivo::HitArea>(form.NCHitTest(e->x, e->y));
    if (hit == kivo::HitArea::Nowhere) {
        return;
    }
    if (hit != kivo::HitArea::Client) {
        // Only a left press may capture, because MouseUp ignores the other buttons and would never
        // release the capture.
        pointer.frameCapture = left;
        form.OnNCMouseDown(e);
        return;
    }
    int32_t index = ChildIndexAt(form, window, e->x, e->y);
    Control* child = index >= 0 ? form.Controls.pointer->items[index].pointer : nullptr;
    // A press on bare client area goes to the form itself, which can hold the capture just as a
    // child can.
    Control& target = child != nullptr ? *child : form;
    if (left) {
        // The capture is set before the focus changes and the message goes out, so code run by
        // either already finds the press in progress. Other buttons still send their press, but
        // take neither capture nor focus.
        pointer.capture = &target;
        if (child != nullptr && ToolkitAccess::Has(*child, kivo::kFocusable)) {
            kivo::SetFocus(window, child);
            // Where it is in the list is known: the focus need not look for it.
            if (kivo::FocusedControl(window) == child) {
                window.focus().index = index;
            }
        }
    }
    SendMouse(form, target, kivo::kMessageMouseDown, *e.pointer);
}

// Moves go to the first that applies: the frame that holds a press, the control that holds one, or
// else whatever lies under the pointer.
void MouseMove(Form& form, FormWindow& window, const Pointer<MouseEventArgs>& e)
{
    PointerState& pointer = window.pointer();
    if (pointer.frameCapture) {
        form.OnNCMouseMove(e);
        return;
    }
    if (pointer.capture != nullptr) {
        Control& target = *pointer.capture;
        if (&target != &form) {
            bool inside = kivo::ChildWindowRect(form, target).Contains(e->x, e->y);
            // The flag is brought up to date before the move is sent, so the target's handler
            // reads the current state. The control is drawn again only when the pointer crosses
            // its edge, not on every move.
            if (ToolkitAccess::Has(target, kivo::kMouseHeld) &&
                ToolkitAccess::Has(target, kivo::kPointerInside) != inside) {
                ToolkitAccess::Set(target, kivo::kPointerInside, inside);
                window.InvalidateControl(target);
            }
        }
        SendMouse(form, target, kivo::kMessageMouseMove, *e.pointer);
        return;
    }
    auto hit = static_cast<kivo::HitArea>(form.NCHitTest(e->x, e->y));
    // Over the frame or outside the window `child` is null, so SetHot sends the leave to the
    // control that was hot.
    Control* child = hit == kivo::HitArea::Client ? ChildAt(form, window, e->x, e->y) : nullptr;
    SetHot(window, child);
    if (hit == kivo::HitArea::Client) {
        SendMouse(form, child != nullptr ? *child : form, kivo::kMessageMouseMove, *e.pointer);
    }
    // The frame follows the pointer too, so the close box lights up under it and goes dark after.
    form.OnNCMouseMove(e);
}

void MouseUp(Form& form, FormWindow& window, const Pointer<MouseEventArgs>& e)
{
    PointerState& pointer = window.pointer();
    if (e->button != MouseButton::Left) {
        return;
    }
    if (pointer.frameCapture) {
        // The capture ends before the handler runs, since OnNCMouseUp may close the form.
        pointer.frameCapture = false;
        form.OnNCMouseUp(e);
        return;
    }
    Control* target = pointer.capture;
    // Cleared before the message goes out, so a click handler that leads to new input does not
    // find the old press still held.
    pointer.capture = nullptr;
    // A release with no captured press behind it reaches no one.
    if (target != nullptr) {
        SendMouse(form, *target, kivo::kMessageMouseUp, *e.pointer);
    }
}

// True means the key belongs to navigation, even when the focus could not move: Down on the last
// focusable child is used up and does not reach that child.
bool MoveFocusFor(FormWindow& window, const KeyEventArgs& key)
{
    switch (key.keyCode) {
    case Keys::Tab:
        kivo::MoveFocus(window, key.shift ? kivo::FocusMove::PreviousWrapping : kivo::FocusMove::NextWrapping);
        return true;
    case Keys::Up:
    case Keys::Left:
        kivo::MoveFocus(window, kivo::FocusMove::Previous);
        return true;
    case Keys::Down:
    case Keys::Right:
        kivo::MoveFocus(window, kivo::FocusMove::Next);
        return true;
    case Keys::Home:
        kivo::MoveFocus(window, kivo::FocusMove::First);
        return true;
    case Keys::End:
        kivo::MoveFocus(window, kivo::FocusMove::Last);
        return true;
    default:
        return false;
    }
}

// The form moves the focus; every other key goes to the focused child, or to the form without one.
void Key(Form& form, FormWindow& window, unsigned int message, const Pointer<EventArgs>& e)
{
    auto& key = static_cast<KeyEventArgs&>(*e.pointer);
    // Only the press navigates. The release of Tab goes on to whichever child has the focus by
    // then, usually the newly focused one.
    if (message == kivo::kMessageKeyDown && MoveFocusFor(window, key)) {
        return;
    }
    Control* focused = kivo::FocusedControl(window);
    if (focused == nullptr) {
        form.Control::WndProc(message, e);
        return;
    }
    // The handler may take the child out of the form, so this share keeps it alive until WndProc
    // returns.
    Pointer<Control> hold(focused);
    focused->WndProc(message, e);
}

} // namespace

void Form::WndProc(unsigned int message, Pointer<EventArgs> e)
{
    FormWindow* window = ToolkitAccess::Window(*this);
    // The range test relies on the mouse and key messages being numbered in one run from MouseDown
    // to KeyUp. Any message in it that is not a key, a press or a move is handled as a release.
    bool input = message >= kivo::kMessageMouseDown && message <= kivo::kMessageKeyUp;
    if (!input) {
        Control::WndProc(message, e);
        return;
    }
    if (window == nullptr || e.pointer == nullptr) {
        return;
    }
    if (message == kivo::kMessageKeyDown || message == kivo::kMessageKeyUp) {
        Key(*this, *window, message, e);
        return;
    }
    // The casts here and in Key are unchecked: whoever sends an input message must pass the event
    // type that belongs to it, as EventLoop does.
    Pointer<MouseEventArgs> mouse(static_cast<MouseEventArgs*>(e.pointer));
    if (message == kivo::kMessageMouseDown) {
        MouseDown(*this, *window, mouse);
    } else if (message == kivo::kMessageMouseMove) {
        MouseMove(*this, *window, mouse);
    } else {
        MouseUp(*this, *window, mouse);
    }
}

void Form::OnNCMouseDown(Pointer<MouseEventArgs> e)
{
    FormWindow* window = ToolkitAccess::Window(*this);
    if (window == nullptr || e.pointer == nullptr || e->button != MouseButton::Left) {
        return;
    }
    auto hit = static_cast<kivo::HitArea>(NCHitTest(e->x, e->y));
    if (hit == kivo::HitArea::Caption) {
        window->pointer().captionHeld = true;
        // The press position is kept as the fixed point from which OnNCMouseMove measures the
        // drag.
        window->pointer().captionX = e->x;
        window->pointer().captionY = e->y;
    }
    if (hit == kivo::HitArea::CloseBox) {
        window->pointer().closeBoxHeld = true;
        window->pointer().closeBoxInside = true;
        window->Invalidate(kivo::CloseBoxRect(*this));
    }
}

void Form::OnNCMouseMove(Pointer<MouseEventArgs> e)
{
    FormWindow* window = ToolkitAccess::Window(*this);
    if (window == nullptr || e.pointer == nullptr) {
        return;
    }
    PointerState& pointer = window->pointer();
    // A press that only trembles stays a click.
    constexpr int64_t kDragDistance = 3;
    // Either axis alone is enough: a caption pressed at x 100 stays put at 102 and starts the move
    // at 103. The 64-bit difference can't overflow.
    if (pointer.captionHeld && (std::abs(int64_t{e->x} - pointer.captionX) >= kDragDistance ||
                                std::abs(int64_t{e->y} - pointer.captionY) >= kDragDistance)) {
        window->BeginMove();
        return;
    }
    bool inside = kivo::CloseBoxRect(*this).Contains(e->x, e->y);
    bool hot = inside && (pointer.closeBoxHeld || pointer.capture == nullptr);
    // The box is drawn again only when its look changes. A held box that the pointer leaves is no
    // longer drawn pressed, and is again once the pointer returns.
    if (pointer.closeBoxHot != hot || (pointer.closeBoxHeld && pointer.closeBoxInside != inside)) {
        pointer.closeBoxHot = hot;
        pointer.closeBoxInside = pointer.closeBoxHeld && inside;
        window->Invalidate(kivo::CloseBoxRect(*this));
    }
}

void Form::OnNCMouseUp(Pointer<MouseEventArgs> e)
{
    FormWindow* window = ToolkitAccess::Window(*this);
    if (window != nullptr) {
        // The caption is let go before the other checks, so the drag ends even when no close box
        // was held.
        window->pointer().captionHeld = false;
    }
    if (window == nullptr || e.pointer == nullptr || !window->pointer().closeBoxHeld) {
        return;
    }
    PointerState& pointer = window->pointer();
    pointer.closeBoxHeld = false;
    pointer.closeBoxInside = false;
    window->Invalidate(kivo::CloseBoxRect(*this));
    // Letting go outside the box cancels the press. The state is reset and the repaint asked for
    // first, because nothing here may rely on the window once Close has run.
    if (kivo::CloseBoxRect(*this).Contains(e->x, e->y)) {
        Close();
    }
}

} // namespace System::Kivo::Forms
