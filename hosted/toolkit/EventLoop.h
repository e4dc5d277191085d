// The loop of Application::Run: the display's events and the event script, delivered to one form.
#pragma once

#include <cstdint>

#include "hosted/display/Display.h"
#include "hosted/toolkit/FormWindow.h"
#include "hosted/toolkit/ToolkitSession.h"
#include "platform/EventArgs.h"

namespace kivo {

class EventLoop {
public:
    EventLoop(FormWindow& window, Display& display)
        : window_(window)
        , display_(display)
    {
    }

    FormWindow& window() { return window_; }
    Display& display() { return display_; }

    // Waits at most timeoutMs (-1: without limit) for an event, then takes every event already there.
    void Pump(int32_t timeoutMs);
    // The form closed or a stop signal came.
    bool Ended() const { return stopped_ || window_.Closed(); }
    void Stop() { stopped_ = true; }

    // Input in the toolkit's window coordinates.
    void SendMouse(unsigned int message, int32_t x, int32_t y, System::Kivo::Forms::MouseButton button);
    void SendKey(unsigned int message, Key key, bool shift);
    // A key pressed or let go (KeyDown or KeyUp): a screen reader that listens for keys has it first
    // and may keep it.
    void SendKeyEvent(const DisplayEvent& event);
    // The window got or lost the keyboard.
    void SendActive(bool active);
    void SendClose();

private:
    void Deliver(const DisplayEvent& event);

    FormWindow& window_;
    Display& display_;
    bool stopped_ = false;
};

// Shows the form and delivers its events until it closes, a stop signal comes, or the event script
// ends; then writes the screenshot and the dump the settings ask for and lets go of the window.
void RunForm(System::Kivo::Forms::Form& form, ToolkitSession& session);

} // namespace kivo
