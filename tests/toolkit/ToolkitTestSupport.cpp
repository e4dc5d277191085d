// Forms, buttons and click logs for the toolkit's tests, and a form shown on a headless screen.
#include "tests/toolkit/ToolkitTestSupport.h"

#include <cmath>
#include <cstdlib>

#include "hosted/toolkit/Messages.h"

namespace kivo::test {

using System::Kivo::Forms::MouseButton;

// Puts buttons on a form, collects the clicks they send, and drives a form through a window and an
// event loop on a headless display. FormOnScreen sends input through the loop and repaints after
// each message, so what a handler changed is drawn before the test looks. It keeps a reference to
// the form, which must therefore outlive it. Near and Mix serve checks on drawn colours.
void ClickLog::Clicked(Pointer<System::Object> sender, Pointer<System::EventArgs> e)
{
    senders.push_back(sender.pointer);
    if (e.pointer != nullptr) {
        ++withEventData;
    }
}

Pointer<Button> AddButton(Form& form, const char* text, int32_t x, int32_t y, int32_t width, int32_t height)
{
    Pointer<Button> button(new Button());
    button->x = x;
    button->y = y;
    button->width = width;
    button->height = height;
    button->set_Text(System::String(text, -1));
    form.Controls->Add(Pointer<Control>(button.pointer));
    return button;
}

void Subscribe(Control& control, ClickLog* log)
{
    control.add_Click(Pointer<Delegate>(new MethodDelegate<ClickLog>(Pointer<ClickLog>(log), &ClickLog::Clicked)));
}

// wait_ is declared before display_ and so is ready when the display is opened with it.
FormOnScreen::FormOnScreen(Form& form, ScreenSize screen, ScaleFactor scale)
    : form_(form)
    , display_(OpenHeadlessDisplay(screen, wait_))
{
    window_ = std::make_unique<FormWindow>(form_, *display_, scale);
    loop_ = std::make_unique<EventLoop>(*window_, *display_);
    window_->Show();
    window_->Repaint();
}

FormOnScreen::~FormOnScreen()
{
    // The loop refers to the window and the window to the display, so they go in this order;
    // display_ and wait_ follow as members.
    loop_.reset();
    window_.reset();
}

void FormOnScreen::Press(int32_t x, int32_t y)
{
    loop_->SendMouse(kMessageMouseDown, x, y, MouseButton::Left);
    window_->Repaint();
}

void FormOnScreen::Release(int32_t x, int32_t y)
{
    loop_->SendMouse(kMessageMouseUp, x, y, MouseButton::Left);
    window_->Repaint();
}

void FormOnScreen::Move(int32_t x, int32_t y)
{
    loop_->SendMouse(kMessageMouseMove, x, y, MouseButton::None);
    window_->Repaint();
}

void FormOnScreen::KeyDown(Key key, bool shift)
{
    loop_->SendKey(kMessageKeyDown, key, shift);
    window_->Repaint();
}

void FormOnScreen::KeyUp(Key key, bool shift)
{
    loop_->SendKey(kMessageKeyUp, key, shift);
    window_->Repaint();
}

void FormOnScreen::Tap(Key key, bool shift)
{
    KeyDown(key, shift);
    KeyUp(key, shift);
}

int32_t FormOnScreen::CenterX(const Control& child) const
{
    Rect rect = ChildWindowRect(form_, child);
    // An odd width rounds down: 5 gives an offset of 2.
    return rect.x + rect.width / 2;
}

int32_t FormOnScreen::CenterY(const Control& child) const
{
    Rect rect = ChildWindowRect(form_, child);
    return rect.y + rect.height / 2;
}

const Canvas& FormOnScreen::Screen()
{
    // Repainting here also shows changes made straight on the form, without any input.
    window_->Repaint();
    return *ComposeHeadlessScreen(*display_);
}

bool Near(Argb a, Argb b, int tolerance)
{
    // Shifts 0, 8 and 16 reach the three colour channels; the alpha byte is not compared.
    for (int shift = 0; shift <= 16; shift += 8) {
        int left = static_cast<int>((a >> shift) & 0xFF);
        int right = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(left - right) > tolerance) {
            return false;
        }
    }
    return true;
}

Argb Mix(Argb a, Argb b, double share)
{
    Argb mixed = 0xFF000000;
    for (int shift = 0; shift <= 16; shift += 8) {
        // With 200 in a, 100 in b and a share of 0.25 this gives 50 + 75 = 125. The share must lie
        // between 0 and 1, or a channel could spill into its neighbour.
        double channel = ((a >> shift) & 0xFF) * share + ((b >> shift) & 0xFF) * (1.0 - share);
        mixed |= static_cast<Argb>(std::lround(channel)) << shift;
    }
    return mixed;
}

} // namespace kivo::test
