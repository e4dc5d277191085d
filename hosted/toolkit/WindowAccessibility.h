// The shown form as the accessibility bridge sees it: its title, place and buttons in the order of
// Controls. Made once the window is drawn; it registers there through the session's wait, and leaves
// the bus when it goes.
#pragma once

#include "hosted/accessibility/AccessibleTree.h"
#include "hosted/display/EventWait.h"
#include "hosted/toolkit/FormWindow.h"

namespace kivo {

class WindowAccessibility final : public AccessibleTree {
public:
    WindowAccessibility(FormWindow& window, EventWait& wait);
    ~WindowAccessibility() override;
    WindowAccessibility(const WindowAccessibility&) = delete;
    WindowAccessibility& operator=(const WindowAccessibility&) = delete;

    std::string Title() const override;
    AccessibleBox FrameBox() const override;
    int32_t ButtonCount() const override;
    bool Button(int32_t index, AccessibleButton& out) const override;
    bool Click(int32_t index) override;
    bool Focus(int32_t index) override;
    bool Active() const override;

private:
    Control* Child(int32_t index) const;
    // Where the frame's corner is said to stand, in device pixels.
    int32_t OriginX() const;
    int32_t OriginY() const;

    FormWindow& window_;
};

// Tells the bridge that the focus, the keyboard or a press of the shown window may have changed.
void TellWindowChanged();
// Offers a key to a screen reader; true when it kept it.
bool TellKey(bool pressed, const KeyDetail& key);

} // namespace kivo
