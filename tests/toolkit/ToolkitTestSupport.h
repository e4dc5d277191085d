// Forms, buttons and click logs for the toolkit's tests, and a form shown on a headless screen of its
// own, driven through the toolkit's input path.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Delegate.h"
#include "core/Object.h"
#include "core/Pointer.h"
#include "hosted/headless/HeadlessDisplay.h"
#include "hosted/toolkit/EventLoop.h"
#include "hosted/toolkit/FormWindow.h"
#include "platform/Button.h"
#include "platform/Form.h"

namespace kivo::test {

using System::Kivo::Forms::Button;

// Records every click it is told of: who sent it and whether event data came with it.
class ClickLog : public System::Object {
public:
    void Clicked(Pointer<System::Object> sender, Pointer<System::EventArgs> e);

    std::vector<System::Object*> senders;
    int withEventData = 0;
};

Pointer<Button> AddButton(Form& form, const char* text, int32_t x, int32_t y, int32_t width, int32_t height);
void Subscribe(Control& control, ClickLog* log);

class FormOnScreen {
public:
    // Shows `form` where its bounds say on a screen of `screen`'s size in device pixels, `scale`
    // device pixels a side for each of the toolkit's, and draws it.
    FormOnScreen(Form& form, ScreenSize screen, ScaleFactor scale = ScaleFactor());
    ~FormOnScreen();

    FormWindow& window() { return *window_; }
    EventLoop& loop() { return *loop_; }

    // Window coordinates, the left button.
    void Press(int32_t x, int32_t y);
    void Release(int32_t x, int32_t y);
    void Move(int32_t x, int32_t y);
    void KeyDown(Key key, bool shift = false);
    void KeyUp(Key key, bool shift = false);
    void Tap(Key key, bool shift = false);
    // The middle of a child, in window coordinates.
    int32_t CenterX(const Control& child) const;
    int32_t CenterY(const Control& child) const;

    // The screen after the window is drawn again.
    const Canvas& Screen();

private:
    Form& form_;
    EventWait wait_;
    std::unique_ptr<Display> display_;
    std::unique_ptr<FormWindow> window_;
    std::unique_ptr<EventLoop> loop_;
};

// Channels of two colours differ by at most `tolerance` each.
bool Near(Argb a, Argb b, int tolerance);
// a * share + b * (1 - share), channel by channel, opaque.
Argb Mix(Argb a, Argb b, double share);

} // namespace kivo::test
