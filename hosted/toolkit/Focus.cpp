// The keyboard focus among a form's buttons.
#include "hosted/toolkit/Focus.h"

#include "hosted/toolkit/ToolkitAccess.h"
#include "hosted/toolkit/WindowAccessibility.h"

namespace kivo {

namespace {

using ChildList = System::Collections::ArrayList<Pointer<Control>>;

ChildList* ChildrenOf(Form& form)
{
    return form.Controls.pointer;
}

bool CanFocus(const Control* control)
{
    return control != nullptr && ToolkitAccess::Has(*control, kFocusable) && !ToolkitAccess::Has(*control, kHidden);
}

// The stored index is only a hint; the pointer decides. If a child is inserted ahead of the
// focused one at index 2, slot 2 holds another pointer, so the scan finds the control at 3 and
// stores that for the next call.
int32_t FocusIndex(FormWindow& window)
{
    FocusState& focus = window.focus();
    ChildList* children = ChildrenOf(window.form());
    if (focus.control == nullptr || children == nullptr) {
        return -1;
    }
    if (focus.index >= 0 && focus.index < children->count && children->items[focus.index].pointer == focus.control) {
        return focus.index;
    }
    // The list changed since: find the control again.
    for (int32_t i = 0; i < children->count; ++i) {
        if (children->items[i].pointer == focus.control) {
            focus.index = i;
            return i;
        }
    }
    // A focused control that has left the list is forgotten here. Up to this point it is only
    // compared by address, never dereferenced.
    focus = FocusState{};
    return -1;
}

// The first focusable child from `start` on, stepping by `step`, within the list; -1 when none.
int32_t Find(ChildList& children, int32_t start, int32_t step)
{
    // A start of -1 or of `count` fails the loop test at once, so callers may step off either end,
    // or pass an empty list, and get -1.
    for (int32_t i = start; i >= 0 && i < children.count; i += step) {
        if (CanFocus(children.items[i].pointer)) {
            return i;
        }
    }
    return -1;
}

int32_t Target(ChildList& children, int32_t from, FocusMove move)
{
    int32_t last = children.count - 1;
    switch (move) {
    case FocusMove::First:
        return Find(children, 0, 1);
    case FocusMove::Last:
        return Find(children, last, -1);
    case FocusMove::Next:
        return Find(children, from + 1, 1);
    case FocusMove::Previous:
        // Without a focus `from` is -1 and a step back would start at -2 and find nothing, so the
        // search starts at the last child instead.
        return from < 0 ? Find(children, last, -1) : Find(children, from - 1, -1);
    case FocusMove::NextWrapping: {
        // With three focusable children and `from` at 2, the search from 3 gives -1 and the second
        // one wraps round to 0.
        int32_t next = Find(children, from + 1, 1);
        return next >= 0 ? next : Find(children, 0, 1);
    }
    case FocusMove::PreviousWrapping: {
        int32_t previous = from < 0 ? -1 : Find(children, from - 1, -1);
        return previous >= 0 ? previous : Find(children, last, -1);
    }
    }
    return -1;
}

} // namespace

Control* FocusedControl(FormWindow& window)
{
    return FocusIndex(window) >= 0 ? window.focus().control : nullptr;
}

void SetFocus(FormWindow& window, Control* control)
{
    Control* old = FocusedControl(window);
    if (old == control) {
        return;
    }
    if (old != nullptr) {
        ToolkitAccess::Set(*old, kKeyHeld, false);
        window.InvalidateControl(*old);
    }
    // The index -1 makes the next FocusIndex search the list, unless the caller fills in a
    // position it already knows.
    window.focus() = FocusState{control, -1};
    if (control != nullptr) {
        window.InvalidateControl(*control);
    }
    TellWindowChanged();
}

bool MoveFocus(FormWindow& window, FocusMove move)
{
    ChildList* children = ChildrenOf(window.form());
    if (children == nullptr) {
        return false;
    }
    int32_t from = FocusIndex(window);
    int32_t to = Target(*children, from, move);
    // Wrapping with a single focusable child comes back to `from`, which counts as no move.
    if (to < 0 || to == from) {
        return false;
    }
    SetFocus(window, children->items[to].pointer);
    window.focus().index = to;
    return true;
}

} // namespace kivo
