// The root of the toolkit's controls: bounds, text, the click event and the default handlers.
#include "platform/Control.h"

#include <algorithm>
#include <new>

#include "hosted/toolkit/Focus.h"
#include "hosted/toolkit/FormWindow.h"
#include "hosted/toolkit/FrameMetrics.h"
#include "hosted/toolkit/Graphics.h"
#include "hosted/toolkit/Messages.h"
#include "hosted/toolkit/PartPainter.h"
#include "hosted/toolkit/ToolkitAccess.h"

namespace System::Kivo::Forms {

using kivo::FormWindow;
using kivo::ToolkitAccess;

namespace {

// A text change carries no data, so one event-data object serves every change: a launcher sets the
// text of one button per entry. It keeps a share of its own and lives until the process ends.
EventArgs* sharedNoData = nullptr;

Pointer<EventArgs> NoEventData()
{
    if (sharedNoData == nullptr) {
        sharedNoData = new (std::nothrow) EventArgs();
        if (sharedNoData != nullptr) {
            ++sharedNoData->refCount;
        }
    }
    return Pointer<EventArgs>(sharedNoData);
}

} // namespace

Control::Control() = default;

Control::~Control()
{
    // A list dropped whole takes its children with it: the window must not keep pointing at them.
    // (A form has let go of its own window by now.)
    Form* parent = ToolkitAccess::Parent(*this);
    FormWindow* window = parent != nullptr ? ToolkitAccess::Window(*parent) : nullptr;
    if (window != nullptr) {
        window->Forget(*this);
    }
}

String Control::get_TypeName()
{
    return String("System.Kivo.Forms.Control", -1);
}

void Control::Show()
{
    ToolkitAccess::Set(*this, kivo::kHidden, false);
    Form* form = kivo::AsForm(*this);
    if (form == nullptr) {
        kivo::InvalidateShown(*this);
        return;
    }
    if (ToolkitAccess::Window(*form) == nullptr) {
        Create();
    }
    FormWindow* window = ToolkitAccess::Window(*form);
    if (window != nullptr) {
        window->Show();
    }
}

void Control::Hide()
{
    kivo::InvalidateShown(*this);
    ToolkitAccess::Set(*this, kivo::kHidden, true);
    FormWindow* window = kivo::WindowOf(*this);
    if (window != nullptr && kivo::FocusedControl(*window) == this) {
        kivo::MoveFocus(*window, kivo::FocusMove::NextWrapping);
        if (kivo::FocusedControl(*window) == this) {
            kivo::SetFocus(*window, nullptr);
        }
    }
}

// A child has no window of its own; a form makes its window here.
void Control::Create() { }

// A form's loop ends when it is closed; a child is only hidden.
void Control::Close()
{
    Form* form = kivo::AsForm(*this);
    if (form == nullptr) {
        Hide();
        return;
    }
    FormWindow* window = ToolkitAccess::Window(*form);
    if (window != nullptr) {
        window->RequestClose();
    }
}

// A control holds nothing beyond its fields, which its destructor releases.
void Control::Dispose() { }

Pointer<Graphics> Control::CreateGraphics()
{
    // FIXME: the toolkit draws its controls itself and hands no drawing surface to callers yet.
    return Pointer<Graphics>();
}

// A child gets its messages in its own coordinates from its form and hands them to its handlers.
void Control::WndProc(unsigned int message, Pointer<EventArgs> e)
{
    auto mouse = [&e]() { return Pointer<MouseEventArgs>(static_cast<MouseEventArgs*>(e.pointer)); };
    auto key = [&e]() { return Pointer<KeyEventArgs>(static_cast<KeyEventArgs*>(e.pointer)); };
    switch (message) {
    case kivo::kMessageMouseDown:
        OnMouseDown(mouse());
        break;
    case kivo::kMessageMouseUp:
        OnMouseUp(mouse());
        break;
    case kivo::kMessageMouseMove:
        OnMouseMove(mouse());
        break;
    case kivo::kMessageKeyDown:
        OnKeyDown(key());
        break;
    case kivo::kMessageKeyUp:
        OnKeyUp(key());
        break;
    case kivo::kMessageClose:
        Close();
        break;
    case kivo::kMessageActivate:
        OnActivated(e);
        break;
    case kivo::kMessageDeactivate:
        OnDeactivate(e);
        break;
    default:
        break;
    }
}

int Control::NCHitTest(int x, int y)
{
    bool inside = kivo::Rect{0, 0, width, height}.Contains(x, y);
    return static_cast<int>(inside ? kivo::HitArea::Client : kivo::HitArea::Nowhere);
}

void Control::OnPaint()
{
    kivo::ChildPaint paint;
    if (kivo::BeginChildPaint(*this, paint)) {
        kivo::PaintLabel(paint.target, paint.rect, text);
    }
}

void Control::OnTextChanged(Pointer<EventArgs>)
{
    kivo::InvalidateShown(*this);
}

void Control::OnForeColorChanged(Pointer<EventArgs>)
{
    kivo::InvalidateShown(*this);
}

void Control::OnBackColorChanged(Pointer<EventArgs>)
{
    kivo::InvalidateShown(*this);
}

void Control::OnMouseMove(Pointer<MouseEventArgs>) { }

void Control::OnMouseDown(Pointer<MouseEventArgs>) { }

void Control::OnMouseUp(Pointer<MouseEventArgs>) { }

// Entering and leaving change how a control looks under the pointer.
void Control::OnMouseEnter(Pointer<EventArgs>)
{
    kivo::InvalidateShown(*this);
}

void Control::OnMouseLeave(Pointer<EventArgs>)
{
    kivo::InvalidateShown(*this);
}

void Control::OnClick(Pointer<EventArgs> e)
{
    // The sender's share keeps the control alive while its handlers run. The list is read anew at
    // every step, so a handler may add or remove handlers.
    Pointer<Object> sender(this);
    for (int32_t i = 0; Click.pointer != nullptr && i < Click.pointer->get_Count(); ++i) {
        Pointer<Delegate> handler = Click.pointer->get_Item(i);
        if (handler.pointer != nullptr) {
            handler.pointer->Invoke(sender, e);
        }
    }
}

void Control::OnNCMouseDown(Pointer<MouseEventArgs>) { }

void Control::OnNCMouseUp(Pointer<MouseEventArgs>) { }

void Control::OnNCMouseMove(Pointer<MouseEventArgs>) { }

void Control::OnKeyDown(Pointer<KeyEventArgs>) { }

void Control::OnKeyUp(Pointer<KeyEventArgs>) { }

// A plain control is drawn over its form's background; there is nothing of its own to erase.
void Control::Erase() { }

void Control::OnActivated(Pointer<EventArgs>) { }

void Control::OnDeactivate(Pointer<EventArgs>) { }

void Control::set_Text(String value)
{
    // The value is this call's own copy: its share becomes the text's.
    text.Unset();
    System::Collections::HandOver(value, text);
    OnTextChanged(NoEventData());
}

String Control::get_Text()
{
    return text;
}

void Control::set_ClientSize(System::Drawing::Size size)
{
    kivo::InvalidateShown(*this);
    kivo::FrameInsets insets = kivo::InsetsOf(*this);
    width = kivo::Saturate(int64_t{std::max(size.width, 0)} + insets.left + insets.right);
    height = kivo::Saturate(int64_t{std::max(size.height, 0)} + insets.top + insets.bottom);
    kivo::ChildBoundsChanged(*this);
    kivo::InvalidateShown(*this);
}

void Control::set_Location(System::Drawing::Point point)
{
    kivo::InvalidateShown(*this);
    x = point.x;
    y = point.y;
    kivo::ChildBoundsChanged(*this);
    kivo::InvalidateShown(*this);
}

} // namespace System::Kivo::Forms
