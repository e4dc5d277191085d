// A form's Controls: the list of its children, which tells each child whose it is.
#pragma once

#include "core/ArrayList.h"
#include "core/Pointer.h"
#include "platform/Form.h"

namespace kivo {

using System::Kivo::Forms::Control;
using System::Kivo::Forms::Form;

class ControlCollection : public System::Collections::ArrayList<Pointer<Control>> {
public:
    explicit ControlCollection(Form& owner)
        : owner_(&owner)
    {
    }

    void Add(Pointer<Control> control) override;
    void RemoveAt(int32_t index) override;

    // The form goes: its children belong to nobody, and later additions to nobody either.
    void Detach();

private:
    Form* owner_;
};

} // namespace kivo
