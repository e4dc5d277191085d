// A window of three buttons for the bridge's tests, laid out as the launcher's on an 1024-wide screen.
#pragma once

#include <string>
#include <vector>

#include "hosted/accessibility/AccessibleTree.h"

namespace kivo::test {

// Answers the tree's queries from a plain vector, with no window behind it. Calls that take an
// index check it against the vector's current size, so a test that edits the public fields changes
// later answers, while title and frame stay fixed.
class FakeTree final : public AccessibleTree {
public:
    FakeTree()
    {
        const char* names[] = {"CLOCK.ELF", "HELLO.EX2", "NOTES.APP"};
        for (int32_t i = 0; i < 3; ++i) {
            AccessibleButton button;
            button.name = names[i];
            // The third row spans y 62 to 82 and x 894 to 1022, 2 pixels inside the frame's right
            // edge at 1024 and bottom at 84.
            button.box = AccessibleBox{894, 22 + 20 * i, 128, 20};
            buttons.push_back(button);
        }
    }

    std::string Title() const override { return "Kivo Launcher"; }
    AccessibleBox FrameBox() const override { return AccessibleBox{892, 0, 132, 84}; }
    int32_t ButtonCount() const override { return static_cast<int32_t>(buttons.size()); }
    bool Button(int32_t index, AccessibleButton& out) const override
    {
        if (index < 0 || index >= ButtonCount()) {
            return false;
        }
        out = buttons[static_cast<size_t>(index)];
        return true;
    }
    bool Click(int32_t index) override
    {
        // Recorded before the range check, so a refused index such as -1 is kept too.
        clicks.push_back(index);
        return index >= 0 && index < ButtonCount();
    }
    bool Focus(int32_t index) override
    {
        if (index < 0 || index >= ButtonCount()) {
            return false;
        }
        // A bad index has already returned, so it leaves the old focus in place.
        for (AccessibleButton& button : buttons) {
            button.focused = false;
        }
        buttons[static_cast<size_t>(index)].focused = true;
        return true;
    }

    bool Active() const override { return active; }

    std::vector<AccessibleButton> buttons;
    std::vector<int32_t> clicks;
    bool active = true;
};

} // namespace kivo::test
