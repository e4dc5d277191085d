// A form's Controls: the list of its children, which tells each child whose it is.
#include "hosted/toolkit/ControlCollection.h"

#include "hosted/toolkit/FormWindow.h"
#include "hosted/toolkit/ToolkitAccess.h"

namespace kivo {
namespace {

// The share `from` holds, moved into the handle returned: the list's append takes this call's own
// share instead of adding one and dropping this one after it.
Pointer<Control> Handed(Pointer<Control>& from)
{
    Pointer<Control> share;
    System::Collections::HandOver(from, share);
    return share;
}

} // namespace

void ControlCollection::Add(Pointer<Control> control)
{
    if (control.pointer != nullptr && owner_ != nullptr) {
        ToolkitAccess::SetParent(*control.pointer, owner_);
        FormWindow* window = ToolkitAccess::Window(*owner_);
        if (window != nullptr) {
            window->InvalidateControl(*control.pointer);
            window->children().Outdate();
        }
    }
    ArrayList::Add(Handed(control));
}

void ControlCollection::RemoveAt(int32_t index)
{
    Control* child = items[index].pointer;
    if (child != nullptr && owner_ != nullptr && ToolkitAccess::Parent(*child) == owner_) {
        FormWindow* window = ToolkitAccess::Window(*owner_);
        if (window != nullptr) {
            window->InvalidateControl(*child);
            window->Forget(*child);
        }
        ToolkitAccess::SetParent(*child, nullptr);
    }
    ArrayList::RemoveAt(index);
}

void ControlCollection::Detach()
{
    for (int32_t i = 0; i < count; ++i) {
        Control* child = items[i].pointer;
        if (child != nullptr && ToolkitAccess::Parent(*child) == owner_) {
            ToolkitAccess::SetParent(*child, nullptr);
        }
    }
    owner_ = nullptr;
}

} // namespace kivo
