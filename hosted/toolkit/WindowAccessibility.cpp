// The shown form as the accessibility bridge sees it.
#include "hosted/toolkit/WindowAccessibility.h"

#include <new>

#include "hosted/accessibility/AccessibilityBridge.h"
#include "hosted/toolkit/DeviceScale.h"
#include "hosted/toolkit/Focus.h"
#include "hosted/toolkit/FrameMetrics.h"
#include "hosted/toolkit/TextUtf8.h"
#include "hosted/toolkit/ToolkitAccess.h"

namespace kivo {

namespace {

AccessibleBox ToBox(Rect rect)
{
    return AccessibleBox{rect.x, rect.y, rect.width, rect.height};
}

} // namespace

WindowAccessibility::WindowAccessibility(FormWindow& window, EventWait& wait)
    : window_(window)
{
    AccessibleWindowShown(*this, wait);
}

WindowAccessibility::~WindowAccessibility()
{
    AccessibleWindowHidden();
}

Control* WindowAccessibility::Child(int32_t index) const
{
    auto* children = window_.form().Controls.pointer;
    if (children == nullptr || index < 0 || index >= children->count) {
        return nullptr;
    }
    return children->items[index].pointer;
}

std::string WindowAccessibility::Title() const
{
    return ToUtf8(window_.form().text);
}

// Screen positions in the screen's own (device) pixels, as magnifiers and pointers use them, where the
// window stands now. Where the window system keeps the window's place to itself, the frame stands at
// 0, 0: the window's own coordinates, not a place the window only asked for.
AccessibleBox WindowAccessibility::FrameBox() const
{
    Form& form = window_.form();
    Rect bounds = ToDevice(Rect{0, 0, form.width, form.height}, window_.Scale());
    return ToBox(Offset(bounds, OriginX(), OriginY()));
}

int32_t WindowAccessibility::OriginX() const
{
    Rect moved;
    if (window_.Moved(moved)) {
        return moved.x;
    }
    return window_.KnowsPlace() ? ToDevice(Rect{window_.ScreenX(), 0, 0, 0}, window_.Scale()).x : 0;
}

int32_t WindowAccessibility::OriginY() const
{
    Rect moved;
    if (window_.Moved(moved)) {
        return moved.y;
    }
    return window_.KnowsPlace() ? ToDevice(Rect{0, window_.ScreenY(), 0, 0}, window_.Scale()).y : 0;
}

int32_t WindowAccessibility::ButtonCount() const
{
    auto* children = window_.form().Controls.pointer;
    return children != nullptr ? children->count : 0;
}

bool WindowAccessibility::Button(int32_t index, AccessibleButton& out) const
{
    Control* child = Child(index);
    if (child == nullptr) {
        return false;
    }
    Rect inWindow = ChildWindowRect(window_.form(), *child);
    out.name = ToUtf8(child->text);
    out.box = ToBox(Offset(ToDevice(inWindow, window_.Scale()), OriginX(), OriginY()));
    out.focused = FocusedControl(window_) == child;
    out.pressed = LooksPressed(*child);
    out.showing = !ToolkitAccess::Has(*child, kHidden) && !inWindow.Intersect(window_.VisibleArea()).Empty();
    return true;
}

bool WindowAccessibility::Click(int32_t index)
{
    Pointer<Control> child;
    if (Child(index) != nullptr) {
        // The share keeps the button while its handlers run, whatever they do to the form.
        child = window_.form().Controls.pointer->items[index];
    }
    if (child.pointer == nullptr || ToolkitAccess::Has(*child.pointer, kHidden)) {
        return false;
    }
    child.pointer->OnClick(Pointer<System::EventArgs>(new (std::nothrow) System::EventArgs()));
    return true;
}

bool WindowAccessibility::Active() const
{
    return window_.Active();
}

bool WindowAccessibility::Focus(int32_t index)
{
    Control* child = Child(index);
    if (child == nullptr || !ToolkitAccess::Has(*child, kFocusable) || ToolkitAccess::Has(*child, kHidden)) {
        return false;
    }
    SetFocus(window_, child);
    window_.focus().index = index;
    return true;
}

void TellWindowChanged()
{
    AccessibleWindowChanged();
}

bool TellKey(bool pressed, const KeyDetail& key)
{
    return AccessibleKeyTaken(pressed, key);
}

} // namespace kivo
