// The keyboard through xkbcommon: the compositor's keymap, the modifiers, and keys in the toolkit's terms.
#pragma once

#include <cstdint>

#include "hosted/display/Display.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace kivo {

class KeyboardMap {
public:
    KeyboardMap() = default;
    ~KeyboardMap();
    KeyboardMap(const KeyboardMap&) = delete;
    KeyboardMap& operator=(const KeyboardMap&) = delete;

    // Takes the keymap the compositor sent (an XKB text keymap in `fd`, `size` bytes, closed here).
    // It is compiled at the first key, so the first frame does not wait for it.
    void Take(int fd, uint32_t size);
    // A keymap from rule names ("us", ...), compiled at once, for tests; false when it cannot be.
    bool LoadNames(const char* layout);
    void SetModifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);

    // Fills a KeyDown or KeyUp for the evdev key code; false without a keymap.
    bool Translate(uint32_t key, bool down, DisplayEvent& event);
    // Whether the key repeats while held.
    bool Repeats(uint32_t key);

private:
    bool Ready();
    void Reset();
    void Describe(uint32_t code, KeyDetail& detail);

    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    int pendingFd_ = -1;
    uint32_t pendingSize_ = 0;
    uint32_t modifiers_[4] = {};
};

} // namespace kivo
