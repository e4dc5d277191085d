// Mouse and keys on a shown form: clicks, the pressed look, the focus, the close box.
#include <gtest/gtest.h>

#include "hosted/toolkit/Focus.h"
#include "hosted/toolkit/FrameMetrics.h"
#include "hosted/toolkit/ToolkitAccess.h"
#include "platform/Button.h"
#include "platform/Form.h"
#include "tests/toolkit/ToolkitTestSupport.h"

namespace kivo::test {
namespace {

using System::Drawing::Point;
using System::Drawing::Size;

// Feeds mouse and key events to a shown form and checks which buttons were clicked, which look
// pressed, where the focus is and whether the window closed. The fixture builds the form, gives
// each button its own ClickLog and shows the form last; the tests then aim at button centres
// through FormOnScreen. Clicks are counted from the logs, which outlive the buttons, so a count
// can still be read after a button is gone.
constexpr ScreenSize kScreen{400, 300};

// Three stacked launcher-like buttons, each with a log of its own.
class InputTest : public ::testing::Test {
protected:
    InputTest()
    {
        form->set_Text(System::String("Input", -1));
        form->set_ClientSize(Size(128, 60));
        form->set_Location(Point(20, 10));
        for (int i = 0; i < 3; ++i) {
            const char* names[] = {"A.EX2", "B.EX2", "C.EX2"};
            // The buttons lie at y = 0, 20 and 40, and so fill the client area of 128 by 60
            // without gaps.
            buttons[i] = AddButton(*form.pointer, names[i], 0, 20 * i, 128, 20);
            Subscribe(*buttons[i].pointer, logs[i].pointer);
        }
        screen = std::make_unique<FormOnScreen>(*form.pointer, kScreen);
    }

    // The screen was made from `*form.pointer`, so it has to go before the form does. Keep this
    // order if the fields are moved.
    ~InputTest() override { screen.reset(); }

    // The log gains one sender for each click, so the number of senders is the number of clicks.
    int Clicks(int i) const { return static_cast<int>(logs[i]->senders.size()); }

    void PressOn(int i) { screen->Press(screen->CenterX(*buttons[i].pointer), screen->CenterY(*buttons[i].pointer)); }
    // Releases at this button's centre wherever the press was, so a test can press on one button
    // and release on another.
    void ReleaseOn(int i)
    {
        screen->Release(screen->CenterX(*buttons[i].pointer), screen->CenterY(*buttons[i].pointer));
    }
    Control* Focused() { return FocusedControl(screen->window()); }

    Pointer<Form> form{new Form()};
    Pointer<Button> buttons[3];
    Pointer<ClickLog> logs[3] = {
        Pointer<ClickLog>(new ClickLog()), Pointer<ClickLog>(new ClickLog()), Pointer<ClickLog>(new ClickLog())};
    std::unique_ptr<FormOnScreen> screen;
};

TEST_F(InputTest, PressAndReleaseOnOneButtonClickItWithTheButtonAsSender)
{
    PressOn(1);
    EXPECT_TRUE(LooksPressed(*buttons[1].pointer));
    // The count is read between press and release, since a click on the press would give the same
    // total at the end.
    EXPECT_EQ(Clicks(1), 0) << "the press alone is no click";
    ReleaseOn(1);
    EXPECT_FALSE(LooksPressed(*buttons[1].pointer));
    ASSERT_EQ(Clicks(1), 1);
    EXPECT_EQ(logs[1]->senders[0], buttons[1].pointer);
    EXPECT_EQ(logs[1]->withEventData, 1);
    EXPECT_EQ(Clicks(0) + Clicks(2), 0);
    // The two shares left are the fixture's own pointer and the one in the form's child list. A
    // third would mean that the click kept the button alive.
    EXPECT_EQ(buttons[1]->refCount, 2) << "the sender's share is given back";
}

TEST_F(InputTest, PressOnOneAndReleaseOnAnotherClicksNeither)
{
    PressOn(0);
    // The button is still down here; the move alone has to take the pressed look away.
    screen->Move(screen->CenterX(*buttons[2].pointer), screen->CenterY(*buttons[2].pointer));
    EXPECT_FALSE(LooksPressed(*buttons[0].pointer)) << "the pressed look follows the pointer";
    ReleaseOn(2);
    EXPECT_EQ(Clicks(0) + Clicks(1) + Clicks(2), 0);
    EXPECT_FALSE(LooksPressed(*buttons[0].pointer));
}

TEST_F(InputTest, LeavingAndComingBackBeforeTheReleaseStillClicks)
{
    PressOn(0);
    screen->Move(screen->CenterX(*buttons[2].pointer), screen->CenterY(*buttons[2].pointer));
    // Back on the button that was pressed, the look returns and the release counts again.
    screen->Move(screen->CenterX(*buttons[0].pointer), screen->CenterY(*buttons[0].pointer));
    EXPECT_TRUE(LooksPressed(*buttons[0].pointer));
    ReleaseOn(0);
    EXPECT_EQ(Clicks(0), 1);
}

TEST_F(InputTest, ReleaseOutsideTheWindowEndsThePressWithoutAClick)
{
    PressOn(0);
    // A negative x lies left of the window. This release has to end the press, or the next one, on
    // button 0, would complete a click.
    screen->Release(-50, 500);
    EXPECT_FALSE(LooksPressed(*buttons[0].pointer));
    ReleaseOn(0);
    EXPECT_EQ(Clicks(0), 0);
}

TEST_F(InputTest, EveryHandlerRunsOnceInOrderAndAHandlerMayChangeTheList)
{
    // A second log on button 0, and a handler that subscribes a third one while the click runs.
    Pointer<ClickLog> second(new ClickLog());
    Subscribe(*buttons[0].pointer, second.pointer);

    struct Subscriber : System::Object {
        void Clicked(Pointer<System::Object> sender, Pointer<System::EventArgs>)
        {
            ++calls;
            // Only the first call subscribes `late`; without the check each further click would
            // add it once more.
            if (calls == 1) {
                Subscribe(*static_cast<Control*>(sender.pointer), late.pointer);
            }
        }
        int calls = 0;
        Pointer<ClickLog> late{new ClickLog()};
    };
    Pointer<Subscriber> subscriber(new Subscriber());
    // Button 0 now has its own log, `second` and the subscriber. `late` joins behind them while
    // the click is running and is still reached by that same click, so each of the four counts is
    // 1.
    buttons[0]->add_Click(Pointer<Delegate>(new MethodDelegate<Subscriber>(subscriber, &Subscriber::Clicked)));

    PressOn(0);
    ReleaseOn(0);
    EXPECT_EQ(Clicks(0), 1);
    EXPECT_EQ(second->senders.size(), 1u);
    EXPECT_EQ(subscriber->calls, 1);
    EXPECT_EQ(subscriber->late->senders.size(), 1u) << "the list is read anew at every step";
}

TEST_F(InputTest, AButtonWithoutHandlersClicksNothing)
{
    // The button starts at y = 60, just below the client area's old edge, which is why the area
    // then grows to 80.
    Pointer<Button> bare = AddButton(*form.pointer, "BARE", 0, 60, 10, 10);
    form->set_ClientSize(Size(128, 80));
    // Calls OnClick directly and without event data. With no handler added, Click is still null,
    // and the call must cope with that.
    bare->OnClick(Pointer<System::EventArgs>());
    EXPECT_EQ(bare->Click.pointer, nullptr);
}

TEST_F(InputTest, AHandlerThatRemovesItsButtonLeavesNothingDangling)
{
    struct Remover : System::Object {
        void Clicked(Pointer<System::Object> sender, Pointer<System::EventArgs>)
        {
            // This takes the button out of the child list and the next line drops the fixture's
            // share, both while its click is still being handled. The code that raised the click
            // must not rely on either of them afterwards.
            form->Controls->Remove(Pointer<Control>(static_cast<Control*>(sender.pointer)));
            *button = Pointer<Button>();
        }
        // Plain pointers into the fixture, which outlives the click.
        Form* form = nullptr;
        Pointer<Button>* button = nullptr;
    };
    Pointer<Remover> remover(new Remover());
    remover->form = form.pointer;
    remover->button = &buttons[1];
    buttons[1]->add_Click(Pointer<Delegate>(new MethodDelegate<Remover>(remover, &Remover::Clicked)));
    // The centre is worked out beforehand because the button no longer exists once the release has
    // been handled.
    int32_t x = screen->CenterX(*buttons[1].pointer);
    int32_t y = screen->CenterY(*buttons[1].pointer);
    screen->Press(x, y);
    screen->Release(x, y);
    EXPECT_EQ(buttons[1].pointer, nullptr);
    EXPECT_EQ(form->Controls->get_Count(), 2);
    // The pointer moves over the place the button had and Tab moves the focus, so a reference kept
    // to the removed button would be used here. The focus has to be on one of the two buttons
    // left.
    screen->Move(x, y);
    screen->Tap(Key::Tab);
    EXPECT_NE(Focused(), nullptr);
}

TEST_F(InputTest, DroppingTheWholeChildListLeavesNothingDangling)
{
    // The pointer visits button 1 and then button 0 is pressed, so the window has had reason to
    // remember more than one button before all of them go.
    screen->Move(screen->CenterX(*buttons[1].pointer), screen->CenterY(*buttons[1].pointer));
    PressOn(0);
    for (Pointer<Button>& button : buttons) {
        button = Pointer<Button>();
    }
    // The fixture's pointers are already cleared, so replacing the list drops the children's
    // remaining shares there. The list is swapped as a whole, without a Remove call for each
    // button.
    form->Controls = new System::Collections::ArrayList<Pointer<Control>>();
    screen->Move(60, 40);
    screen->Release(60, 40);
    screen->Tap(Key::Tab);
    screen->Tap(Key::Enter);
    EXPECT_EQ(Clicks(0) + Clicks(1) + Clicks(2), 0);
}

TEST_F(InputTest, TheFocusStartsOnTheFirstButtonAndFollowsTabAndTheArrows)
{
    struct Step {
        Key key;
        bool shift;
        int focused;
    };
    // Each row starts from the focus the row before it left. Tab wraps around, from 2 to 0 and
    // with Shift from 0 to 2. The arrows stop at the ends: Down on 2 stays on 2, and Left on 0
    // stays on 0.
    const Step steps[] = {
        {Key::Tab, false, 1},
        {Key::Tab, false, 2},
        {Key::Tab, false, 0},
        {Key::Tab, true, 2},
        {Key::Tab, true, 1},
        {Key::Down, false, 2},
        {Key::Down, false, 2},
        {Key::Up, false, 1},
        {Key::Left, false, 0},
        {Key::Left, false, 0},
        {Key::Right, false, 1},
        {Key::End, false, 2},
        {Key::Home, false, 0},
    };
    EXPECT_EQ(Focused(), buttons[0].pointer);
    for (const Step& step : steps) {
        screen->Tap(step.key, step.shift);
        EXPECT_EQ(Focused(), buttons[step.focused].pointer)
            << "after key " << static_cast<int>(step.key) << (step.shift ? " with shift" : "");
    }
    EXPECT_EQ(Clicks(0) + Clicks(1) + Clicks(2), 0) << "moving the focus clicks nothing";
}

TEST_F(InputTest, AMousePressMovesTheFocusToItsButton)
{
    // The focus starts on button 0 and no key is pressed, so only the mouse can have moved it.
    PressOn(2);
    ReleaseOn(2);
    EXPECT_EQ(Focused(), buttons[2].pointer);
}

TEST_F(InputTest, EnterClicksTheFocusedButtonAndSpaceClicksOnRelease)
{
    // Tab moves the focus from button 0 to button 1, so both clicks below belong to button 1.
    screen->Tap(Key::Tab);
    screen->Tap(Key::Enter);
    EXPECT_EQ(Clicks(1), 1);

    screen->KeyDown(Key::Space);
    EXPECT_TRUE(LooksPressed(*buttons[1].pointer));
    EXPECT_EQ(Clicks(1), 1) << "Space clicks on its release";
    screen->KeyUp(Key::Space);
    EXPECT_FALSE(LooksPressed(*buttons[1].pointer));
    EXPECT_EQ(Clicks(1), 2);
    // Index 1 is the click made with Space; index 0 was the one from Enter.
    EXPECT_EQ(logs[1]->senders[1], buttons[1].pointer);
}

TEST_F(InputTest, EscapeOrAFocusMoveDropsAHeldSpace)
{
    // First Escape cancels the held Space. Then Tab moves the focus while Space is down, so its
    // release arrives with button 1 focused. Neither the button that was left nor the newly
    // focused one may click.
    screen->KeyDown(Key::Space);
    screen->KeyDown(Key::Escape);
    screen->KeyUp(Key::Space);
    screen->KeyDown(Key::Space);
    screen->Tap(Key::Tab);
    screen->KeyUp(Key::Space);
    EXPECT_EQ(Clicks(0) + Clicks(1) + Clicks(2), 0);
    EXPECT_FALSE(LooksPressed(*buttons[0].pointer));
}

// A window hidden while a button is held by the mouse and by Space: shown again, it does not look
// pressed, and the releases that come after click nothing.
TEST_F(InputTest, HidingTheWindowLetsGoOfTheHeldButton)
{
    // The press also moves the focus to button 2, so the Space that follows holds the same button
    // a second way.
    PressOn(2);
    screen->KeyDown(Key::Space);
    // Both holds must be in place, or the rest of the test would pass without showing anything.
    ASSERT_TRUE(ToolkitAccess::Has(*buttons[2].pointer, kMouseHeld));
    ASSERT_TRUE(ToolkitAccess::Has(*buttons[2].pointer, kKeyHeld));
    screen->window().Hide();
    screen->window().Show();
    EXPECT_FALSE(LooksPressed(*buttons[2].pointer));
    // Either release would click if its hold had outlived the hiding.
    ReleaseOn(2);
    screen->KeyUp(Key::Space);
    EXPECT_EQ(Clicks(0) + Clicks(1) + Clicks(2), 0);
}

TEST_F(InputTest, TheCloseBoxClosesOnPressAndReleaseInsideIt)
{
    Rect box = CloseBoxRect(*form.pointer);
    screen->Press(box.x + 2, box.y + 2);
    // The release is 60 pixels to the right of a press inside the box. It must neither close the
    // window nor leave a press behind for later.
    screen->Release(box.x + 60, box.y + 2);
    EXPECT_FALSE(screen->window().Closed()) << "released off the box";
    screen->Press(box.x + 2, box.y + 2);
    EXPECT_FALSE(screen->window().Closed());
    // One pixel away from the press but still inside the box: the two points need not be the same.
    screen->Release(box.x + 3, box.y + 3);
    EXPECT_TRUE(screen->window().Closed());
    EXPECT_EQ(Clicks(0) + Clicks(1) + Clicks(2), 0);
}

TEST_F(InputTest, PressesOnTheFrameAndOutsideReachNoButton)
{
    screen->Press(1, 1);
    screen->Release(1, 1);
    // This point is beyond the 400 by 300 screen. Each press gets its release, so a button or
    // close box that took the press would also act on it.
    screen->Press(500, 500);
    screen->Release(500, 500);
    EXPECT_EQ(Clicks(0) + Clicks(1) + Clicks(2), 0);
    EXPECT_FALSE(screen->window().Closed());
}

} // namespace
} // namespace kivo::test
