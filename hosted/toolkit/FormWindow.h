// A form while it is shown: its display window, the pixels of what can be seen, what must be drawn
// again, and where the pointer and the focus are. Its own coordinates are the toolkit's; the canvas
// and the display window's are device pixels, `scale` a side for each of the toolkit's.
#pragma once

#include <cstdint>
#include <memory>

#include "hosted/display/Display.h"
#include "hosted/render/Canvas.h"
#include "hosted/toolkit/ChildIndex.h"
#include "hosted/toolkit/PartPainter.h"
#include "platform/Form.h"

namespace kivo {

using System::Kivo::Forms::Control;
using System::Kivo::Forms::Form;

struct PointerState {
    // The control that took the mouse press and gets the moves and the release.
    Control* capture = nullptr;
    // The press fell on the frame; the form's non-client handlers get the rest.
    bool frameCapture = false;
    // The child under the pointer, for enter and leave.
    Control* hot = nullptr;
    bool closeBoxHeld = false;
    bool closeBoxInside = false;
    bool closeBoxHot = false;
    // The left button went down on the title bar there (window coordinates); a drag from it moves
    // the window.
    bool captionHeld = false;
    int32_t captionX = 0;
    int32_t captionY = 0;
};

struct FocusState {
    Control* control = nullptr;
    // Where the control was found in Controls last time; checked before it is trusted.
    int32_t index = -1;
};

class FormWindow {
public:
    // The form's window_ points here until this goes.
    FormWindow(Form& form, Display& display, ScaleFactor scale);
    ~FormWindow();
    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;

    Form& form() { return form_; }
    Display& display() { return display_; }
    ScaleFactor Scale() const { return scale_; }
    // Shows the window at `scale` from now on: its display window takes the size of the form at that
    // scale, and everything is drawn again.
    void Rescale(ScaleFactor scale);

    // Opens the display window at the form's bounds; false when the display cannot make it.
    bool Show();
    void Hide();
    bool Shown() const { return window_ != nullptr; }
    // Screen position of the window's top-left corner, as it was shown.
    int32_t ScreenX() const { return screenX_; }
    int32_t ScreenY() const { return screenY_; }
    // False while the window system keeps the window's place on the screen to itself.
    bool KnowsPlace() const { return window_ == nullptr || window_->KnowsPlace(); }
    // True, with the window's device bounds on the screen, once the window system moved it.
    bool Moved(Rect& bounds) const { return window_ != nullptr && window_->Moved(bounds); }
    // The pixels of the visible part of the window, in the window's device pixels.
    const Canvas& canvas() const { return canvas_; }
    // The part of the window that can be seen, in window coordinates.
    Rect VisibleArea() const { return visible_; }

    void Invalidate(Rect area);
    // What the display says it must be shown again, in device pixels: the canvas still holds those
    // pixels, so they are sent again without being drawn again.
    void InvalidateDevice(Rect deviceArea);
    void InvalidateAll();
    void InvalidateControl(const Control& control);
    // Draws what must be drawn again and shows it with what the display must be shown again.
    void Repaint();

    // While Repaint runs: what part needs it, and where to paint `area` of it (the face may be null).
    bool Painting() const { return painting_; }
    Rect PaintArea() const { return paintArea_; }
    PaintTarget PaintTargetFor(Rect area) { return PaintTarget{&canvas_, font_, area, scale_}; }
    // Limits the canvas to `area` of the window.
    void ClipPaint(Rect area);

    void RequestClose() { closed_ = true; }
    bool Closed() const { return closed_; }
    // While Application::Run delivers the form's events, the window must outlive every handler.
    void SetRunning(bool running) { running_ = running; }
    bool Running() const { return running_; }

    PointerState& pointer() { return pointer_; }
    // The window system moves the window from here on; it has the pointer until the button goes up.
    void BeginMove();
    FocusState& focus() { return focus_; }
    // Whether the window has the keyboard, as the display last said.
    bool Active() const { return active_; }
    void SetActive(bool active) { active_ = active; }
    // Drops every reference to a control that leaves the form.
    void Forget(const Control& control);
    // Where the form's children lie, for the hit test and the paint.
    ChildIndex& children() { return children_; }

private:
    // The canvas and the visible area for the display window as it is now, all to be drawn.
    void TakeVisibleArea();
    // The form's bounds on the screen in device pixels: its place, and the size of its own pixels
    // (window coordinates start at its corner, at every scale).
    Rect DeviceBounds() const;

    Form& form_;
    Display& display_;
    ScaleFactor scale_;
    std::unique_ptr<DisplayWindow> window_;
    Canvas canvas_;
    Rect visible_;
    int32_t screenX_ = 0;
    int32_t screenY_ = 0;
    // What must be drawn again; the canvas holds what the form shows everywhere else.
    Rect dirty_;
    // What the display lost and must be sent again.
    Rect lost_;
    bool painting_ = false;
    Rect paintArea_;
    const Font* font_ = nullptr;
    bool closed_ = false;
    bool running_ = false;
    PointerState pointer_;
    FocusState focus_;
    bool active_ = false;
    ChildIndex children_;
};

// Asks for `control` to be drawn again when its form is shown.
void InvalidateShown(const Control& control);
// The bounds of `control`, a child, changed: its form's window looks for its children anew.
void ChildBoundsChanged(const Control& control);

// Window coordinates of a child of `form`, whose bounds are relative to the client area.
Rect ChildWindowRect(const Form& form, const Control& child);

} // namespace kivo
