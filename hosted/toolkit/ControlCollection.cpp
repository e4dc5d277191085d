// A form's Controls: the list of its children, which tells each child whose it is.
#include "hosted/toolkit/ControlCollection.h"

#include "hosted/toolkit/FormWindow.h"
#include "hosted/toolkit/ToolkitAccess.h"

namespace kivo {

void ControlCollection::Add(Pointer<Control> control)
{
    if (control.pointer != nullptr && owner_ != nullptr) {
        ToolkitAccess::SetParent(*control.pointer, owner_);
        FormWindow* window = ToolkitAccess::Window(*owner_);
        if (window != nullptr) {
            window->InvalidateControl(*control.pointer);
        }
    }
    ArrayList::Add(control);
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
