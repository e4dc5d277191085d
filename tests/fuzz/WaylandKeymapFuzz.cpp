// The keymap a compositor sends: any text, with any size it claims, gives keys of the toolkit's
// kinds or none, and never a fault, through the trial in a child that the program also goes through.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "hosted/display/EventWait.h"
#include "hosted/wayland/WaylandKeys.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte: the modifiers to set and whether the size claimed runs past the text.
    if (size == 0) {
        return 0;
    }
    uint8_t control = data[0];
    int file = memfd_create("keymap", MFD_CLOEXEC);
    FUZZ_CHECK(file >= 0);
    // The keymap is text that ends with a NUL, which the size counts.
    FUZZ_CHECK(write(file, data + 1, size - 1) == static_cast<ssize_t>(size - 1));
    FUZZ_CHECK(write(file, "", 1) == 1);
    uint32_t claimed = static_cast<uint32_t>(size) + ((control & 1) != 0 ? 3 * 4096 : 0);

    kivo::EventWait wait;
    kivo::KeyboardMap keyboard;
    keyboard.Take(file, claimed);
    keyboard.SetModifiers(control & 0x0E, 0, control & 0x10, (control >> 5) & 3);
    FUZZ_CHECK(keyboard.Settle(wait));
    FUZZ_CHECK(!keyboard.Deciding());
    // Escape, Tab, Enter, Space, the arrows, Home and End, and a key no keymap names.
    const uint32_t keys[] = {1, 15, 28, 57, 103, 108, 105, 106, 102, 107, 42, 700};
    for (uint32_t key : keys) {
        kivo::DisplayEvent event;
        for (bool down : {true, false}) {
            if (keyboard.Translate(key, down, event)) {
                FUZZ_CHECK(event.kind == (down ? kivo::DisplayEvent::Kind::KeyDown : kivo::DisplayEvent::Kind::KeyUp));
                FUZZ_CHECK(event.key >= kivo::Key::None && event.key <= kivo::Key::Other);
            }
        }
        keyboard.Repeats(key);
    }
    return 0;
}
