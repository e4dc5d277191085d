// Plays the event script into the event loop, drawing the window again after every command.
#include "hosted/toolkit/script/ScriptPlayer.h"

#include <cstdio>

#include "hosted/display/EventWait.h"
#include "hosted/toolkit/FrameMetrics.h"
#include "hosted/toolkit/Messages.h"
#include "hosted/toolkit/script/EndOfRunFiles.h"
#include "hosted/toolkit/script/EventScript.h"
#include "hosted/toolkit/script/ShownText.h"
#include "hosted/toolkit/script/TreeDump.h"
#include "platform/String.h"

namespace kivo {

namespace {

using Kind = ScriptCommand::Kind;
using System::Kivo::Forms::MouseButton;

// Turns one parsed command at a time into calls on the loop and remembers whether any of them
// failed. It holds only references to the loop, its window and its form, so it must not outlive
// them; PlayScript makes one for each run.
class Player {
public:
    explicit Player(EventLoop& loop)
        : loop_(loop)
        , window_(loop.window())
        , form_(loop.window().form())
    {
    }

    void Play(const ScriptCommand& command, int lineNumber, const std::string& line);
    // False once a command could not be played: not understood, no such control, a file not written.
    bool AllPlayed() const { return allPlayed_; }

private:
    // Screen to window coordinates.
    int32_t WindowX(int32_t x) const { return Saturate(int64_t{x} - window_.ScreenX()); }
    // Subtracted in 64 bits because a script may give any int32_t: y = 2147483647 with the window
    // at -10 makes 2147483657, which Saturate has to narrow again.
    int32_t WindowY(int32_t y) const { return Saturate(int64_t{y} - window_.ScreenY()); }
    bool OnForm(int32_t x, int32_t y) const { return Rect{0, 0, form_.width, form_.height}.Contains(x, y); }
    bool Captured() { return window_.pointer().capture != nullptr || window_.pointer().frameCapture; }

    // A press off the form falls on the desktop; a move or release there still reaches a form that
    // holds the press, as a window system grabs the pointer for it.
    void Mouse(unsigned int message, int32_t screenX, int32_t screenY);
    void Click(const std::string& text, int lineNumber);
    void PressKey(const ScriptCommand& command);
    void Wait(int32_t milliseconds);

    EventLoop& loop_;
    FormWindow& window_;
    Form& form_;
    // Nothing sets this back to true, so one failed command decides the result while the later
    // ones are still played.
    bool allPlayed_ = true;
};

void Player::Mouse(unsigned int message, int32_t screenX, int32_t screenY)
{
    int32_t x = WindowX(screenX);
    int32_t y = WindowY(screenY);
    // With the window at screen x 100 and a form 200 wide, screen x 350 becomes 250, off the form:
    // a press there is dropped, but a move or release is sent while the pointer is captured.
    bool reaches = OnForm(x, y) || (message != kMessageMouseDown && Captured());
    if (reaches) {
        loop_.SendMouse(message, x, y, MouseButton::Left);
    }
}

void Player::Click(const std::string& text, int lineNumber)
{
    System::String wanted(text.c_str(), static_cast<int32_t>(text.size()));
    auto* children = form_.Controls.pointer;
    // Only the form's direct children are searched, and the first match wins, so a later control
    // with the same text cannot be reached by Click. A missing array or a null entry is passed
    // over.
    for (int32_t i = 0; children != nullptr && i < children->count; ++i) {
        Control* child = children->items[i].pointer;
        if (child != nullptr && child->text == wanted) {
            Rect rect = ChildWindowRect(form_, *child);
            // The middle of the control: x 10 and width 75 give 10 + 37 = 47.
            int32_t x = Saturate(int64_t{rect.x} + rect.width / 2);
            int32_t y = Saturate(int64_t{rect.y} + rect.height / 2);
            // These are window coordinates already, so Mouse and its check against the form are
            // bypassed. The point is fixed before the press, so a handler that moves the control
            // does not shift the release.
            loop_.SendMouse(kMessageMouseDown, x, y, MouseButton::Left);
            loop_.SendMouse(kMessageMouseUp, x, y, MouseButton::Left);
            return;
        }
    }
    fprintf(stderr, "kivo: event script line %d: no control has the text \"%s\"\n", lineNumber, ShownText(text).c_str());
    allPlayed_ = false;
}

// Pressed and let go, each as the display would give it.
void Player::PressKey(const ScriptCommand& command)
{
    DisplayEvent event;
    event.key = command.key;
    event.shift = command.shift;
    event.detail = command.detail;
    for (DisplayEvent::Kind kind : {DisplayEvent::Kind::KeyDown, DisplayEvent::Kind::KeyUp}) {
        event.kind = kind;
        // Stamped anew for each half, replacing any time the command's detail carried. The cast
        // keeps the low 32 bits, so the value wraps after about 49 days.
        event.detail.time = static_cast<uint32_t>(MonotonicMs());
        loop_.SendKeyEvent(event);
    }
}

void Player::Wait(int32_t milliseconds)
{
    // A fixed deadline keeps the total right however often Pump returns early. What is left never
    // exceeds `milliseconds`, so it fits the cast below; zero or less returns without pumping.
    int64_t deadline = MonotonicMs() + milliseconds;
    while (!loop_.Ended()) {
        int64_t left = deadline - MonotonicMs();
        if (left <= 0) {
            return;
        }
        loop_.Pump(static_cast<int32_t>(left));
        window_.Repaint();
    }
}

void Player::Play(const ScriptCommand& command, int lineNumber, const std::string& line)
{
    switch (command.kind) {
    case Kind::Skip:
        break;
    case Kind::Unknown:
        fprintf(stderr, "kivo: event script line %d: unknown command: %s\n", lineNumber, ShownText(line).c_str());
        allPlayed_ = false;
        break;
    case Kind::Click:
        Click(command.text, lineNumber);
        break;
    case Kind::ClickAt:
        // Off the form the press is dropped, and the release then goes through only if an earlier
        // press still holds the pointer.
        Mouse(kMessageMouseDown, command.x, command.y);
        Mouse(kMessageMouseUp, command.x, command.y);
        break;
    case Kind::Press:
        Mouse(kMessageMouseDown, command.x, command.y);
        break;
    case Kind::Release:
        Mouse(kMessageMouseUp, command.x, command.y);
        break;
    case Kind::Move:
        Mouse(kMessageMouseMove, command.x, command.y);
        break;
    case Kind::Key:
        PressKey(command);
        break;
    case Kind::KeyboardGained:
        loop_.SendActive(true);
        break;
    case Kind::KeyboardLost:
        loop_.SendActive(false);
        break;
    case Kind::Wait:
        Wait(command.milliseconds);
        break;
    case Kind::Screenshot:
        // The picture comes from the display, so the window must be drawn first. The dump below
        // reads the controls themselves and needs no drawing.
        window_.Repaint();
        if (!SaveScreenshot(loop_.display(), command.text.c_str())) {
            fprintf(stderr, "kivo: event script line %d: cannot write the screenshot \"%s\"\n", lineNumber,
                ShownText(command.text).c_str());
            allPlayed_ = false;
        }
        break;
    case Kind::Dump:
        if (!WriteTreeDump(form_, command.text.c_str())) {
            fprintf(stderr, "kivo: event script line %d: cannot write the dump \"%s\"\n", lineNumber,
                ShownText(command.text).c_str());
            allPlayed_ = false;
        }
        break;
    case Kind::Close:
        // Playing stops only if this makes the loop end, which PlayScript checks; otherwise the
        // next line is played.
        loop_.SendClose();
        break;
    }
}

} // namespace

bool PlayScript(EventLoop& loop, const std::string& source, EventWait& wait)
{
    ScriptReader reader(wait);
    if (!reader.Open(source)) {
        fprintf(stderr, "kivo: cannot read the event script \"%s\"\n", source.c_str());
        return false;
    }
    Player player(loop);
    std::string line;
    int lineNumber = 0;
    // Lines that are too long never reach the player, so they are tracked here and joined with its
    // result at the end.
    bool noneSkipped = true;
    while (!loop.Ended()) {
        // What the display has for the window comes in between the commands.
        loop.Pump(0);
        loop.window().Repaint();
        // Pump may have ended the loop, and Next could then wait on a pipe for a line that nobody
        // will play.
        if (loop.Ended()) {
            break;
        }
        ScriptReader::Status status = reader.Next(line);
        // The reader has taken the signal, so the loop has to be told here. The check for Line
        // further down then leaves the loop.
        if (status == ScriptReader::Status::Stopped) {
            loop.Stop();
        }
        if (status == ScriptReader::Status::TooLong) {
            ++lineNumber;
            fprintf(stderr, "kivo: event script line %d: longer than %zu bytes, skipped\n", lineNumber,
                kLongestScriptLine);
            noneSkipped = false;
            continue;
        }
        if (status != ScriptReader::Status::Line) {
            break;
        }
        ++lineNumber;
        player.Play(ParseScriptLine(line), lineNumber, line);
        loop.window().Repaint();
    }
    // A closed form or a stop signal is no failure in itself; the result speaks only for the lines
    // read until then.
    return noneSkipped && player.AllPlayed();
}

} // namespace kivo
