// What a window system gives the toolkit: a screen, windows that show pixels, and input. Every
// position and size here is in device pixels; the toolkit scales its own.
#pragma once

#include <cstdint>
#include <memory>

#include "hosted/render/Canvas.h"
#include "hosted/render/ScaleFactor.h"

namespace kivo {

enum class Key { None, Tab, Enter, Space, Escape, Up, Down, Left, Right, Home, End, Other };

// A key as a screen reader is told of it, which may take it for its own commands.
struct KeyDetail {
    // The X keysym, modifiers applied; the hardware code (an X key code, evdev's plus 8); the X
    // modifier bits (Shift 1, Lock 2, Control 4, Mod1 8 ... Mod5 128); the window system's time in ms.
    uint32_t symbol = 0;
    uint32_t code = 0;
    uint32_t modifiers = 0;
    uint32_t time = 0;
    // UTF-8: what the key types when `typing`, else the keysym's name ("Tab", "KP_Enter").
    char text[32] = {};
    bool typing = false;
};

struct DisplayEvent {
    // KeyboardGained and KeyboardLost: the window got or lost the keyboard. Rescale: the window system
    // asks for another scale, which Scale() gives from then on.
    enum class Kind {
        MouseDown,
        MouseUp,
        MouseMove,
        KeyDown,
        KeyUp,
        KeyboardGained,
        KeyboardLost,
        Close,
        Expose,
        Quit,
        Rescale
    };

    Kind kind = Kind::Expose;
    // Window coordinates, for mouse events.
    int32_t x = 0;
    int32_t y = 0;
    int32_t button = 0;
    Key key = Key::None;
    bool shift = false;
    // For KeyDown and KeyUp.
    KeyDetail detail;
    // Window coordinates of what must be drawn again, for Expose.
    Rect area;
};

struct WindowSpec {
    // Screen coordinates of the outer bounds; the window may reach past the screen.
    Rect bounds;
    // UTF-8.
    const char* title = "";
    double opacity = 1.0;
    // The program's name for the desktop, its desktop entry's name ("kivo-launcher"): X11's class
    // and Wayland's app_id.
    const char* appId = "";
    // The startup that this window ends (DESKTOP_STARTUP_ID, XDG_ACTIVATION_TOKEN); empty for none.
    const char* startupId = "";
    const char* activationToken = "";
};

class DisplayWindow {
public:
    virtual ~DisplayWindow() = default;
    // The part of the window, in window coordinates, that can be seen; the rest is off screen.
    virtual Rect Visible() const = 0;
    // Shows `area` (window coordinates, within Visible) of `canvas`, whose area is Visible.
    virtual void Present(const Canvas& canvas, Rect area) = 0;
    // Hands the move of the window to the window system, from the left-button press still held; it
    // follows the pointer from there. Nothing where the window system cannot move it.
    virtual void BeginMove() {}
    // Gives the window another size in device pixels, after the scale changed; it keeps the corner it
    // stands in, or the place the user moved it to. Visible() tells the new size at once.
    virtual void Resize(int32_t width, int32_t height)
    {
        (void)width;
        (void)height;
    }
    // Whether the window stands on the screen where it was asked to. False where the window system
    // places it and keeps the place to itself: screen positions of the window are then unknown.
    virtual bool KnowsPlace() const { return true; }
    // True, with where the window stands on the screen now, once the window system has moved it from
    // where it was asked to be (a surface anchored to the far edge of an output that changed size).
    virtual bool Moved(Rect&) const { return false; }
};

class Display {
public:
    virtual ~Display() = default;
    // The screen the toolkit places its windows on; its top-left corner is the origin of the screen
    // coordinates.
    virtual int32_t ScreenWidth() const = 0;
    virtual int32_t ScreenHeight() const = 0;
    // Device pixels a side of one toolkit pixel that the window system asks for, 1 to 4, a fraction
    // only where the window system draws such buffers sharp. KIVO_SCALE overrides it in the toolkit.
    virtual ScaleFactor Scale() const = 0;
    // Null when the window cannot be made.
    virtual std::unique_ptr<DisplayWindow> OpenWindow(const WindowSpec& request) = 0;
    // Waits at most timeoutMs (-1: without limit) for the next event. False when none came in time.
    // The stop signals (StopSignals.h) arrive as Quit.
    virtual bool WaitEvent(DisplayEvent& event, int32_t timeoutMs) = 0;
    // Writes what the screen shows as PNG; false when it cannot.
    virtual bool Screenshot(const char* path) = 0;
    // False for a screen that nobody sees (the headless one): nobody gives its windows input.
    virtual bool Seen() const { return true; }
};

} // namespace kivo
