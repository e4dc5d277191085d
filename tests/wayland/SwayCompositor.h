// A private headless sway for one test: started as an unprivileged user when the test runs as root
// (sway refuses root), with its own runtime folder, a plain background and a pointer on its seat.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/Picture.h"
#include "tests/wayland/UserCompositor.h"

struct wl_display;
struct wl_seat;
struct zwlr_virtual_pointer_manager_v1;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

namespace kivo::test {

// The globals a test binds to add input devices.
struct InputGlobals {
    zwlr_virtual_pointer_manager_v1* pointers = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
    wl_seat* seat = nullptr;
};

class SwayCompositor {
public:
    // The user that runs sway for tests run as root; ./dev creates it.
    static constexpr const char* kUser = UserCompositor::kUser;
    // The background every output shows, 0xRRGGBB.
    static constexpr unsigned kBackground = 0x336699;

    SwayCompositor() = default;
    ~SwayCompositor();
    SwayCompositor(const SwayCompositor&) = delete;
    SwayCompositor& operator=(const SwayCompositor&) = delete;

    // The reason tests must be skipped here (no sway, grim or swaymsg; root without the user), or "".
    static std::string Missing();

    // Starts sway with one 1024x768 output (or none, until the test makes one) and waits until it
    // answers; false with the reason in Error().
    bool Start(int timeoutMs = 10000, bool withOutput = true);
    // Ends sway at once, as a crash would.
    void Kill();

    // What a client needs to reach this compositor ("NAME=value" entries), DISPLAY removed.
    std::vector<std::string> Environment() const;
    // Runs swaymsg with `command`; true when sway carried it out.
    bool Command(const std::string& command);
    // Writes what the output shows as PNG through grim; false when it cannot.
    bool Screenshot(const std::string& path);
    // Gives the seat a pointer device, as a mouse would, so that clients get a wl_pointer.
    bool AddPointer();
    // Gives the seat a keyboard with the "us" layout; false when it cannot.
    bool AddKeyboard();
    // Presses and releases the key with that Linux code on the keyboard, Shift held when asked.
    bool PressKey(unsigned code, bool shift = false);

    const std::string& Error() const { return error_; }

private:
    UserCompositor process_;
    std::string socket_;
    std::string ipcSocket_;
    std::string error_;
    // The test's own connection, through which the pointer and keyboard devices live.
    bool Connect();
    wl_display* inputClient_ = nullptr;
    InputGlobals bound_;
    zwp_virtual_keyboard_v1* keyboard_ = nullptr;
};

// The full path of `program` found on PATH, or "" when it is not there.
std::string FindProgram(const char* program);

} // namespace kivo::test
