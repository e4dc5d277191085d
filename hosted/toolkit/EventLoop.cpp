// The loop of Application::Run: the display's events and the event script, delivered to one form.
#include "hosted/toolkit/EventLoop.h"

#include <cstdio>
#include <new>

#include "hosted/toolkit/DeviceScale.h"
#include "hosted/toolkit/Messages.h"
#include "hosted/toolkit/ToolkitAccess.h"
#include "hosted/toolkit/WindowAccessibility.h"
#include "hosted/toolkit/script/EndOfRunFiles.h"
#include "hosted/toolkit/script/ScriptPlayer.h"

namespace kivo {

namespace {

using System::Kivo::Forms::KeyEventArgs;
using System::Kivo::Forms::Keys;
using System::Kivo::Forms::MouseButton;
using System::Kivo::Forms::MouseEventArgs;

// Events taken at once before the window is drawn again.
constexpr int kBurst = 256;

MouseButton ToMouseButton(int32_t button)
{
    switch (button) {
    case 1:
        return MouseButton::Left;
    case 2:
        return MouseButton::Middle;
    case 3:
        return MouseButton::Right;
    default:
        return MouseButton::None;
    }
}

Keys ToKeys(Key key)
{
    switch (key) {
    case Key::Tab:
        return Keys::Tab;
    case Key::Enter:
        return Keys::Enter;
    case Key::Space:
        return Keys::Space;
    case Key::Escape:
        return Keys::Escape;
    case Key::Up:
        return Keys::Up;
    case Key::Down:
        return Keys::Down;
    case Key::Left:
        return Keys::Left;
    case Key::Right:
        return Keys::Right;
    case Key::Home:
        return Keys::Home;
    case Key::End:
        return Keys::End;
    default:
        return Keys::None;
    }
}

} // namespace

void EventLoop::Pump(int32_t timeoutMs)
{
    DisplayEvent event;
    if (!display_.WaitEvent(event, timeoutMs)) {
        return;
    }
    Deliver(event);
    for (int i = 0; i < kBurst && !Ended() && display_.WaitEvent(event, 0); ++i) {
        Deliver(event);
    }
}

// The display's positions are device pixels; the form's are the toolkit's.
void EventLoop::Deliver(const DisplayEvent& event)
{
    using Kind = DisplayEvent::Kind;
    int32_t x = ToToolkit(event.x, window_.Scale());
    int32_t y = ToToolkit(event.y, window_.Scale());
    switch (event.kind) {
    case Kind::MouseDown:
        SendMouse(kMessageMouseDown, x, y, ToMouseButton(event.button));
        break;
    case Kind::MouseUp:
        SendMouse(kMessageMouseUp, x, y, ToMouseButton(event.button));
        break;
    case Kind::MouseMove:
        SendMouse(kMessageMouseMove, x, y, ToMouseButton(event.button));
        break;
    case Kind::KeyDown:
    case Kind::KeyUp:
        SendKeyEvent(event);
        break;
    case Kind::KeyboardGained:
        SendActive(true);
        break;
    case Kind::KeyboardLost:
        SendActive(false);
        break;
    case Kind::Close:
        SendClose();
        break;
    case Kind::Expose:
        window_.InvalidateDevice(event.area);
        break;
    case Kind::Quit:
        stopped_ = true;
        break;
    case Kind::Rescale: {
        ToolkitSession* session = Session();
        if (session != nullptr) {
            window_.Rescale(session->FollowDisplayScale());
        }
        break;
    }
    }
}

void EventLoop::SendMouse(unsigned int message, int32_t x, int32_t y, MouseButton button)
{
    Pointer<System::EventArgs> e(new (std::nothrow) MouseEventArgs(x, y, button));
    if (e.pointer != nullptr) {
        window_.form().WndProc(message, e);
    }
    TellWindowChanged();
}

void EventLoop::SendKey(unsigned int message, Key key, bool shift)
{
    Keys code = ToKeys(key);
    if (code == Keys::None) {
        return;
    }
    Pointer<System::EventArgs> e(new (std::nothrow) KeyEventArgs(code, shift));
    if (e.pointer != nullptr) {
        window_.form().WndProc(message, e);
    }
    TellWindowChanged();
}

void EventLoop::SendKeyEvent(const DisplayEvent& event)
{
    bool down = event.kind == DisplayEvent::Kind::KeyDown;
    if (!TellKey(down, event.detail)) {
        SendKey(down ? kMessageKeyDown : kMessageKeyUp, event.key, event.shift);
    }
}

void EventLoop::SendActive(bool active)
{
    if (window_.Active() != active) {
        window_.SetActive(active);
        TellWindowChanged();
    }
}

void EventLoop::SendClose()
{
    window_.form().WndProc(kMessageClose, Pointer<System::EventArgs>(new (std::nothrow) System::EventArgs()));
}

void RunForm(System::Kivo::Forms::Form& form, ToolkitSession& session)
{
    Display& display = session.DisplayOrExit();
    // Blocked from here on, the stop signals wait for the loop instead of ending the process.
    session.wait().CatchStopSignals();
    form.Create();
    FormWindow* window = ToolkitAccess::Window(form);
    if (window == nullptr) {
        fprintf(stderr, "kivo: out of memory for the window\n");
        session.NoteFailure();
        return;
    }
    // A handler that runs the form again from inside its own loop gets nothing: the outer loop has it.
    if (window->Running()) {
        return;
    }
    window->SetRunning(true);
    form.Show();
    if (!window->Shown()) {
        fprintf(stderr, "kivo: the display cannot make the window\n");
        session.NoteFailure();
    } else {
        EventLoop loop(*window, display);
        // No window system tells a headless window of the keyboard: it has it, unless the script says not.
        window->SetActive(!display.Seen());
        // The one window shown takes the input until the loop ends.
        form.WndProc(kMessageActivate, Pointer<System::EventArgs>(new (std::nothrow) System::EventArgs()));
        window->Repaint();
        // Screen readers meet the window once it can be seen.
        WindowAccessibility accessibility(*window, session.wait());
        const ToolkitSettings& settings = session.settings();
        bool done = true;
        if (!settings.events.empty()) {
            done = PlayScript(loop, settings.events, session.wait());
        } else {
            while (!loop.Ended()) {
                loop.Pump(-1);
                window->Repaint();
            }
        }
        done = WriteEndOfRunFiles(*window, display, settings) && done;
        if (!done) {
            session.NoteFailure();
        }
        form.WndProc(kMessageDeactivate, Pointer<System::EventArgs>(new (std::nothrow) System::EventArgs()));
    }
    window->SetRunning(false);
    form.Dispose();
}

} // namespace kivo
