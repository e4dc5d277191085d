// The data that comes with an event.
#pragma once

#include <cstdint>

#include "core/Object.h"

namespace System {

// Plain data holders handed to the virtual handlers of Control. The base carries nothing, and the
// mouse and key kinds add public fields that their constructors fill. WndProc takes the base type,
// so one signature serves either kind.
class EventArgs : public Object {};

} // namespace System

namespace System::Kivo::Forms {

enum class MouseButton : int32_t { None = 0, Left = 1, Middle = 2, Right = 3 };

class MouseEventArgs : public EventArgs {
public:
    MouseEventArgs(int32_t x, int32_t y, MouseButton button) : x(x), y(y), button(button) {}

    int32_t x;
    int32_t y;
    MouseButton button;
};

enum class Keys : int32_t { None = 0, Tab, Enter, Space, Escape, Up, Down, Left, Right, Home, End };

class KeyEventArgs : public EventArgs {
public:
    KeyEventArgs(Keys keyCode, bool shift) : keyCode(keyCode), shift(shift) {}

    Keys keyCode;
    bool shift;
};

} // namespace System::Kivo::Forms
