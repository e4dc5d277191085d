// What the structures a launcher keeps for one program come to: the least memory a catalogue of that
// many programs can take, which the benchmarks tell their measured figures against.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Delegate.h"
#include "platform/Button.h"

namespace kivo::bench {

// For the benchmarks' names of 11 characters: the button, its handler, its click list and that list's
// 16 handle slots, the name's codes and their counter, and its slot in the catalogue, in Controls and
// in the form's buttons.
inline size_t FixedBytesPerProgram()
{
    struct Target : System::Object {
        void Handle(Pointer<System::Object>, Pointer<System::EventArgs>) {}
    };
    using System::Kivo::Forms::Button;
    using System::Kivo::Forms::Control;
    constexpr size_t nameLength = 11;
    constexpr size_t clickSlots = 16;
    return sizeof(Button) + sizeof(MethodDelegate<Target>) + sizeof(System::Collections::ArrayList<Pointer<Delegate>>) +
        clickSlots * sizeof(Pointer<Delegate>) + nameLength * sizeof(uint32_t) + sizeof(int32_t) + sizeof(System::String) +
        sizeof(Pointer<Control>) + sizeof(Pointer<Button>);
}

} // namespace kivo::bench
