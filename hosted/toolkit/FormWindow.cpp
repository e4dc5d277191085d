// A form while it is shown: its display window, the pixels of what can be seen, what must be drawn
// again, and where the pointer and the focus are.
#include "hosted/toolkit/FormWindow.h"

#include <errno.h>

#include <string>

#include "hosted/toolkit/DesktopId.h"
#include "hosted/toolkit/DeviceScale.h"
#include "hosted/toolkit/Focus.h"
#include "hosted/toolkit/FrameMetrics.h"
#include "hosted/toolkit/TextUtf8.h"
#include "hosted/toolkit/ToolkitAccess.h"
#include "hosted/toolkit/ToolkitSession.h"

namespace kivo {

namespace {

// Only the child that took the mouse press can be held by the mouse, and only the focused one by a
// key: no other child need be looked at, however many the form holds.
void ReleaseHeldChildren(const PointerState& pointer, const FocusState& focus)
{
    for (Control* child : {pointer.capture, focus.control}) {
        if (child != nullptr) {
            ToolkitAccess::Set(*child, kMouseHeld | kPointerInside | kKeyHeld, false);
        }
    }
}

} // namespace

FormWindow::FormWindow(Form& form, Display& display, ScaleFactor scale)
    : form_(form)
    , display_(display)
    , scale_(scale)
{
    ToolkitAccess::SetWindow(form_, this);
}

FormWindow::~FormWindow()
{
    Hide();
    if (ToolkitAccess::Window(form_) == this) {
        ToolkitAccess::SetWindow(form_, nullptr);
    }
}

bool FormWindow::Show()
{
    if (window_ != nullptr) {
        return true;
    }
    std::string title = ToUtf8(form_.text);
    std::string appId = DesktopId(program_invocation_short_name);
    WindowSpec request;
    request.bounds = DeviceBounds();
    request.title = title.c_str();
    request.opacity = form_.get_Opacity();
    request.appId = appId.c_str();
    ToolkitSession* session = Session();
    if (session != nullptr) {
        request.startupId = session->settings().startupId.c_str();
        request.activationToken = session->settings().activationToken.c_str();
    }
    window_ = display_.OpenWindow(request);
    if (window_ == nullptr) {
        return false;
    }
    if (session != nullptr) {
        session->StartupEnded();
    }
    screenX_ = form_.x;
    screenY_ = form_.y;
    TakeVisibleArea();
    closed_ = false;
    if (FocusedControl(*this) == nullptr) {
        MoveFocus(*this, FocusMove::First);
    }
    return true;
}

void FormWindow::TakeVisibleArea()
{
    // Pixels for what can be seen only: a form taller than the screen costs no more than the screen.
    // When even that cannot be had, the window shows without being drawn.
    Rect visible = window_->Visible();
    canvas_.Reset(visible);
    visible_ = ToToolkit(visible, scale_);
    dirty_ = Rect{};
    lost_ = Rect{};
    InvalidateAll();
}

void FormWindow::Rescale(ScaleFactor scale)
{
    if (scale == scale_) {
        return;
    }
    scale_ = scale;
    if (window_ == nullptr) {
        return;
    }
    Rect device = DeviceBounds();
    window_->Resize(device.width, device.height);
    TakeVisibleArea();
}

Rect FormWindow::DeviceBounds() const
{
    Rect place = ToDevice(Rect{form_.x, form_.y, 0, 0}, scale_);
    Rect size = ToDevice(Rect{0, 0, form_.width, form_.height}, scale_);
    return Rect{place.x, place.y, size.width, size.height};
}

void FormWindow::Hide()
{
    ReleaseHeldChildren(pointer_, focus_);
    pointer_ = PointerState{};
    window_.reset();
    canvas_.Reset(Rect{});
    visible_ = Rect{};
    dirty_ = Rect{};
    lost_ = Rect{};
}

void FormWindow::BeginMove()
{
    // The release goes to the window system, not here: nothing may wait for it.
    pointer_.frameCapture = false;
    pointer_.captionHeld = false;
    if (window_ != nullptr) {
        window_->BeginMove();
    }
}

void FormWindow::Invalidate(Rect area)
{
    dirty_ = Union(dirty_, area.Intersect(visible_));
}

void FormWindow::InvalidateDevice(Rect deviceArea)
{
    lost_ = Union(lost_, ToToolkit(deviceArea, scale_).Intersect(visible_));
}

void FormWindow::InvalidateAll()
{
    Invalidate(visible_);
}

void FormWindow::InvalidateControl(const Control& control)
{
    if (&control == &form_) {
        InvalidateAll();
    } else {
        Invalidate(ChildWindowRect(form_, control).Intersect(ClientRect(form_)));
    }
}

void FormWindow::Repaint()
{
    Rect area = dirty_.Intersect(visible_);
    Rect shown = Union(area, lost_).Intersect(visible_);
    dirty_ = Rect{};
    lost_ = Rect{};
    if (window_ == nullptr || shown.Empty()) {
        return;
    }
    if (!area.Empty()) {
        ToolkitSession* session = Session();
        font_ = session != nullptr ? session->PaintFont(scale_) : nullptr;
        painting_ = true;
        paintArea_ = area;
        ClipPaint(area);
        form_.OnPaint();
        canvas_.Unclip();
        painting_ = false;
    }
    window_->Present(canvas_, ToDevice(shown, scale_).Intersect(canvas_.Area()));
    if (!area.Empty()) {
        if (ToolkitSession* session = Session()) {
            session->FrameShown();
        }
    }
}

void FormWindow::ClipPaint(Rect area)
{
    canvas_.Clip(ToDevice(area, scale_));
}

void FormWindow::Forget(const Control& control)
{
    children_.Outdate();
    if (pointer_.capture == &control) {
        pointer_.capture = nullptr;
    }
    if (pointer_.hot == &control) {
        pointer_.hot = nullptr;
    }
    if (focus_.control == &control) {
        focus_ = FocusState{};
    }
}

void InvalidateShown(const Control& control)
{
    FormWindow* window = WindowOf(control);
    if (window != nullptr) {
        window->InvalidateControl(control);
    }
}

void ChildBoundsChanged(const Control& control)
{
    FormWindow* window = IsForm(control) ? nullptr : WindowOf(control);
    if (window != nullptr) {
        window->children().Outdate();
    }
}

Rect ChildWindowRect(const Form& form, const Control& child)
{
    Rect client = ClientRect(form);
    return Offset(Rect{child.x, child.y, child.width, child.height}, client.x, client.y);
}

} // namespace kivo
