// What the accessibility bridge asks of the toolkit: the shown window and its buttons, in order.
// Positions are device pixels on the screen.
#pragma once

#include <cstdint>
#include <string>

namespace kivo {

struct AccessibleBox {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct AccessibleButton {
    // UTF-8.
    std::string name;
    AccessibleBox box;
    bool focused = false;
    bool pressed = false;
    // Some of it is on the screen.
    bool showing = true;
};

class AccessibleTree {
public:
    virtual ~AccessibleTree() = default;
    // UTF-8.
    virtual std::string Title() const = 0;
    virtual AccessibleBox FrameBox() const = 0;
    virtual int32_t ButtonCount() const = 0;
    // False when there is no such button (any more).
    virtual bool Button(int32_t index, AccessibleButton& out) const = 0;
    // What a press of the button does: its click handlers run.
    virtual bool Click(int32_t index) = 0;
    virtual bool Focus(int32_t index) = 0;
    // Whether the window has the keyboard; only then is its focused button focused for a reader.
    virtual bool Active() const = 0;
};

} // namespace kivo
