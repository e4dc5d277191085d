// The keyboard through xkbcommon: the compositor's keymap, the modifiers, and keys in the toolkit's terms.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hosted/display/Display.h"
#include "hosted/wayland/KeymapTrial.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace kivo {

class EventWait;
struct XkbLibrary;

class KeyboardMap {
public:
    KeyboardMap() = default;
    ~KeyboardMap();
    KeyboardMap(const KeyboardMap&) = delete;
    KeyboardMap& operator=(const KeyboardMap&) = delete;

    // Takes the keymap the compositor sent (an XKB text keymap in `fd`, `size` bytes with its NUL,
    // closed here). It is tried in a child (KeymapTrial.h) and compiled here only when it compiled
    // there; until then the keymap before it stays, and keys wait. One over 1 MiB, or one that runs
    // past its file's end, is refused at once. A refused keymap is said in one line; the last good
    // one stays (or none: keys then do nothing).
    void Take(int fd, uint32_t size);
    // Whether a keymap taken waits for its trial or is being tried.
    bool Deciding() const { return pendingText_ != nullptr; }
    // Starts the trial of the keymap taken; false when there is none to start. A child that cannot
    // be started refuses the keymap.
    bool BeginTrial();
    const KeymapTrial& trial() const { return trial_; }
    // Takes the trial's answer (once its descriptor shows or its deadline passed) and compiles the
    // keymap or refuses it.
    void EndTrial();
    // Tries the keymap taken and waits for the answer through `wait`; false when a stop signal came
    // first, and the keymap still waits. For tests and the fuzzer: the display watches the trial.
    bool Settle(EventWait& wait);
    // A keymap from rule names ("us", ...), compiled at once, for tests; false when it cannot be.
    bool LoadNames(const char* layout);
    void SetModifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);

    // Fills a KeyDown or KeyUp for the evdev key code; false without a keymap. Keys are read with the
    // keymap decided last.
    bool Translate(uint32_t key, bool down, DisplayEvent& event);
    // Whether the key repeats while held.
    bool Repeats(uint32_t key);

private:
    void Reset();
    void Describe(uint32_t code, KeyDetail& detail);
    void DropPending();
    void Refuse(const char* why);
    void Compile();

    // Set with the first keymap tried; everything below is made with it.
    const XkbLibrary* xkb_ = nullptr;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    // The keymap taken, mapped privately, and its size with the NUL.
    char* pendingText_ = nullptr;
    size_t pendingSize_ = 0;
    KeymapTrial trial_;
    uint32_t modifiers_[4] = {};
};

} // namespace kivo
