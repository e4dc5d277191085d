// A push button: pressed while held, clicked by a press and a release on it, or from the keyboard.
#include "platform/Button.h"

#include <new>

#include "hosted/toolkit/Focus.h"
#include "hosted/toolkit/FormWindow.h"
#include "hosted/toolkit/PartPainter.h"
#include "hosted/toolkit/ToolkitAccess.h"

namespace System::Kivo::Forms {

using kivo::ToolkitAccess;

// Construction stays as cheap as a plain control's: a launcher makes one button per entry.
Button::Button()
{
    ToolkitAccess::Set(*this, kivo::kFocusable, true);
}

Button::~Button() = default;

String Button::get_TypeName()
{
    return String("System.Kivo.Forms.Button", -1);
}

void Button::OnPaint()
{
    kivo::ChildPaint paint;
    if (!kivo::BeginChildPaint(*this, paint)) {
        return;
    }
    kivo::FormWindow& window = *kivo::WindowOf(*this);
    kivo::ButtonLook look;
    look.pressed = kivo::LooksPressed(*this);
    look.focused = kivo::FocusedControl(window) == this;
    look.hot = window.pointer().hot == this && window.pointer().capture == nullptr;
    kivo::PaintButton(paint.target, paint.rect, text, look);
}

void Button::OnMouseDown(Pointer<MouseEventArgs> e)
{
    if (e.pointer == nullptr || e->button != MouseButton::Left) {
        return;
    }
    ToolkitAccess::Set(*this, kivo::kMouseHeld | kivo::kPointerInside, true);
    kivo::InvalidateShown(*this);
}

void Button::OnMouseUp(Pointer<MouseEventArgs> e)
{
    if (!ToolkitAccess::Has(*this, kivo::kMouseHeld)) {
        return;
    }
    ToolkitAccess::Set(*this, kivo::kMouseHeld | kivo::kPointerInside, false);
    kivo::InvalidateShown(*this);
    bool inside = e.pointer != nullptr && e->button == MouseButton::Left && e->x >= 0 && e->y >= 0 && e->x < width &&
        e->y < height;
    if (inside) {
        OnClick(Pointer<EventArgs>(new (std::nothrow) EventArgs()));
    }
}

// Space looks pressed while held and clicks on release; Enter clicks at once; Escape drops a held Space.
void Button::OnKeyDown(Pointer<KeyEventArgs> e)
{
    if (e.pointer == nullptr) {
        return;
    }
    if (e->keyCode == Keys::Space) {
        ToolkitAccess::Set(*this, kivo::kKeyHeld, true);
        kivo::InvalidateShown(*this);
    } else if (e->keyCode == Keys::Escape && ToolkitAccess::Has(*this, kivo::kKeyHeld)) {
        ToolkitAccess::Set(*this, kivo::kKeyHeld, false);
        kivo::InvalidateShown(*this);
    } else if (e->keyCode == Keys::Enter) {
        OnClick(Pointer<EventArgs>(new (std::nothrow) EventArgs()));
    }
}

void Button::OnKeyUp(Pointer<KeyEventArgs> e)
{
    if (e.pointer == nullptr || e->keyCode != Keys::Space || !ToolkitAccess::Has(*this, kivo::kKeyHeld)) {
        return;
    }
    ToolkitAccess::Set(*this, kivo::kKeyHeld, false);
    kivo::InvalidateShown(*this);
    OnClick(Pointer<EventArgs>(new (std::nothrow) EventArgs()));
}

} // namespace System::Kivo::Forms
