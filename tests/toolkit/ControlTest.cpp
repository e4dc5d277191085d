// Controls, forms and buttons as the system builds them: bounds, text, opacity, type names, children.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "hosted/toolkit/FrameMetrics.h"
#include "platform/Button.h"
#include "platform/Form.h"
#include "tests/toolkit/ToolkitTestSupport.h"

namespace kivo::test {
namespace {

using System::String;
using System::Drawing::Point;
using System::Drawing::Size;

// Checks the state that controls keep without being shown on a screen. Sizes go in through
// set_ClientSize and are read back as outer bounds, where a form adds its frame and other controls
// do not. Further tests cover stored and clamped properties, type names, the state of new objects,
// and the reference counts that keep children alive after their form.
TEST(ControlTest, FormOuterSizeFollowsTheClientSizeAtOnce)
{
    Pointer<Form> form(new Form());
    FrameInsets frame = InsetsOf(*form.pointer);
    ASSERT_GT(frame.top, frame.bottom) << "the title bar sits above the client area";

    struct Case {
        Size client;
        int32_t width;
        int32_t height;
    };
    const int32_t max = std::numeric_limits<int32_t>::max();
    // Negative client sizes count as zero, so (-5, -1) leaves just the frame. At the top of the
    // range the sum stays at the 32-bit maximum instead of overflowing.
    const Case cases[] = {
        {Size(128, 60), 128 + frame.left + frame.right, 60 + frame.top + frame.bottom},
        {Size(128, 0), 128 + frame.left + frame.right, frame.top + frame.bottom},
        {Size(128, 2000000), 128 + frame.left + frame.right, 2000000 + frame.top + frame.bottom},
        {Size(-5, -1), frame.left + frame.right, frame.top + frame.bottom},
        {Size(max, max), max, max},
    };
    // One form serves all cases, so each size must fully replace the one before, also after a
    // clamped one.
    for (const Case& c : cases) {
        form->set_ClientSize(c.client);
        EXPECT_EQ(form->width, c.width) << c.client.width;
        EXPECT_EQ(form->height, c.height) << c.client.height;
    }
    // The way back: ClientRect takes the frame off again and must give the size that was set.
    form->set_ClientSize(Size(128, 60));
    EXPECT_EQ(ClientRect(*form.pointer).width, 128);
    EXPECT_EQ(ClientRect(*form.pointer).height, 60);
}

TEST(ControlTest, PlainControlsAndButtonsTakeTheSizeAsTheirBounds)
{
    Pointer<Button> button(new Button());
    button->set_ClientSize(Size(128, 20));
    // No insets are added here, unlike for a form: 128 by 20 goes in and comes out.
    EXPECT_EQ(button->width, 128);
    EXPECT_EQ(button->height, 20);
    Pointer<Control> control(new Control());
    control->set_ClientSize(Size(7, 9));
    EXPECT_EQ(control->width, 7);
    EXPECT_EQ(control->height, 9);
}

TEST(ControlTest, LocationTextAndOpacityAreStored)
{
    Pointer<Form> form(new Form());
    form->set_Location(Point(-10, 30));
    EXPECT_EQ(form->x, -10);
    EXPECT_EQ(form->y, 30);
    form->set_Text(String("Kivo Launcher", -1));
    EXPECT_TRUE(form->get_Text() == String("Kivo Launcher", -1));

    struct Case {
        double given;
        double kept;
    };
    // Opacity is held within 0 to 1: -0.5 is kept as 0 and 3.0 as 1. NaN becomes 1, fully opaque.
    const Case cases[] = {{0.8, 0.8}, {0.0, 0.0}, {1.0, 1.0}, {-0.5, 0.0}, {3.0, 1.0}, {std::nan(""), 1.0}};
    for (const Case& c : cases) {
        form->set_Opacity(c.given);
        EXPECT_EQ(form->get_Opacity(), c.kept) << c.given;
    }
}

TEST(ControlTest, TypeNamesAreTheDottedClassNames)
{
    Pointer<Form> form(new Form());
    Pointer<Button> button(new Button());
    Pointer<Control> control(new Control());
    EXPECT_TRUE(form->get_TypeName() == String("System.Kivo.Forms.Form", -1));
    EXPECT_TRUE(form->ToString() == String("System.Kivo.Forms.Form", -1));
    EXPECT_TRUE(button->get_TypeName() == String("System.Kivo.Forms.Button", -1));
    EXPECT_TRUE(control->get_TypeName() == String("System.Kivo.Forms.Control", -1));
}

TEST(ControlTest, NewControlsHaveNoHandlersAndFormsHaveAnEmptyChildList)
{
    Pointer<Button> button(new Button());
    EXPECT_EQ(button->Click.pointer, nullptr);
    // The OR is zero only when all four bounds are zero.
    EXPECT_EQ(button->x | button->y | button->width | button->height, 0);
    Pointer<Form> form(new Form());
    // An assertion that stops the test, because the next lines go through this pointer.
    ASSERT_NE(form->Controls.pointer, nullptr);
    EXPECT_EQ(form->Controls->get_Count(), 0);
    EXPECT_TRUE(form->Controls->get_TypeName() == String("System.Collections.ArrayList", -1));
}

TEST(ControlTest, ChildrenStayAliveWithTheirOtherHoldersWhenTheFormGoes)
{
    // Both holders are declared outside the block so that they outlive the form.
    Pointer<Button> kept;
    Pointer<System::Collections::ArrayList<Pointer<Control>>> list;
    {
        Pointer<Form> form(new Form());
        kept = AddButton(*form.pointer, "A", 0, 0, 10, 10);
        list = form->Controls;
        // One reference is `kept`, the other the entry in the form's child list.
        EXPECT_EQ(kept->refCount, 2);
    }
    // The form is gone; its list and button live on and no longer point back at it.
    list->Add(Pointer<Control>(new Button()));
    // The list still takes children without its form: the first button and the new one make two.
    EXPECT_EQ(list->get_Count(), 2);
    kept->set_Text(String("B", -1));
    // Still `kept` and the list entry, so the form's end and the text change neither dropped nor
    // added a reference.
    EXPECT_EQ(kept->refCount, 2);
}

} // namespace
} // namespace kivo::test
