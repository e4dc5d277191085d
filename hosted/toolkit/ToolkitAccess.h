// The toolkit's door to the state it keeps inside controls and forms.
#pragma once

#include <cstdint>

#include "platform/Form.h"

namespace kivo {

using System::Kivo::Forms::Control;
using System::Kivo::Forms::Form;

// Bits of a control's flags.
enum ControlFlag : uint8_t {
    kIsForm = 1,
    kFocusable = 2,
    kHidden = 4,
    // Pressed by the mouse and still held.
    kMouseHeld = 8,
    // While held: the pointer is over the control, so it looks pressed.
    kPointerInside = 16,
    // Pressed by the Space key and still held.
    kKeyHeld = 32,
};

struct ToolkitAccess {
    static Form* Parent(const Control& control) { return control.parent_; }
    static void SetParent(Control& control, Form* parent) { control.parent_ = parent; }

    static bool Has(const Control& control, uint8_t flag) { return (control.flags_ & flag) != 0; }
    static void Set(Control& control, uint8_t flag, bool on)
    {
        control.flags_ = static_cast<uint8_t>(on ? (control.flags_ | flag) : (control.flags_ & ~flag));
    }

    static FormWindow* Window(const Form& form) { return form.window_; }
    static void SetWindow(Form& form, FormWindow* window) { form.window_ = window; }
};

inline bool IsForm(const Control& control)
{
    return ToolkitAccess::Has(control, kIsForm);
}

// The form when `control` is one, else null.
inline Form* AsForm(Control& control)
{
    return IsForm(control) ? static_cast<Form*>(&control) : nullptr;
}

// The window that shows `control`: its own for a form, its form's for a child; null when not shown.
inline FormWindow* WindowOf(const Control& control)
{
    if (IsForm(control)) {
        return ToolkitAccess::Window(static_cast<const Form&>(control));
    }
    Form* parent = ToolkitAccess::Parent(control);
    return parent != nullptr ? ToolkitAccess::Window(*parent) : nullptr;
}

// Whether the control looks pressed now.
inline bool LooksPressed(const Control& control)
{
    bool mouse = ToolkitAccess::Has(control, kMouseHeld) && ToolkitAccess::Has(control, kPointerInside);
    return mouse || ToolkitAccess::Has(control, kKeyHeld);
}

} // namespace kivo
