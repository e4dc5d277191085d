// The index of a form's children: the same answers as a look at every child, for any bounds, and a
// repaint that draws only the children in the damaged part.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "hosted/toolkit/ChildIndex.h"
#include "hosted/toolkit/ToolkitAccess.h"
#include "platform/Button.h"
#include "platform/Form.h"
#include "tests/toolkit/ToolkitTestSupport.h"

namespace kivo::test {
namespace {

using System::Drawing::Point;
using System::Drawing::Size;

struct Bounds {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

// What the index must agree with: every child looked at, the last one that holds the point wins.
int32_t TopmostByLooking(ChildList& children, int64_t x, int64_t y)
{
    ClientSpan point{x, y, x + 1, y + 1};
    for (int32_t i = children.count - 1; i >= 0; --i) {
        const Control* child = children.items[i].pointer;
        if (child != nullptr && Meets(*child, point) && !ToolkitAccess::Has(*child, kHidden)) {
            return i;
        }
    }
    return -1;
}

std::vector<int32_t> MeetingByLooking(ChildList& children, const ClientSpan& span)
{
    std::vector<int32_t> meeting;
    for (int32_t i = 0; i < children.count; ++i) {
        const Control* child = children.items[i].pointer;
        if (child != nullptr && Meets(*child, span) && !ToolkitAccess::Has(*child, kHidden)) {
            meeting.push_back(i);
        }
    }
    return meeting;
}

// The index's candidates, each tested as the paint tests them; they must come in list order.
std::vector<int32_t> MeetingByIndex(ChildIndex& index, ChildList& children, const ClientSpan& span)
{
    const int32_t* found = nullptr;
    int32_t count = index.Meeting(children, span, 0, found);
    std::vector<int32_t> meeting;
    int32_t last = -1;
    for (int32_t k = 0; k < count; ++k) {
        int32_t i = found != nullptr ? found[k] : k;
        EXPECT_GT(i, last) << "out of list order";
        last = i;
        const Control* child = children.items[i].pointer;
        if (child != nullptr && Meets(*child, span) && !ToolkitAccess::Has(*child, kHidden)) {
            meeting.push_back(i);
        }
    }
    return meeting;
}

class Layout {
public:
    explicit Layout(const std::vector<Bounds>& bounds)
    {
        for (const Bounds& b : bounds) {
            Pointer<Control> child(new Button());
            child->x = b.x;
            child->y = b.y;
            child->width = b.width;
            child->height = b.height;
            children.Add(child);
        }
    }

    System::Collections::ArrayList<Pointer<Control>> children;
};

// Rows of launcher buttons, in order and in reverse; overlapping and nested children; children with
// no size, at the ends of the 32-bit range, or hidden; empty slots in the list; a random heap of
// overlapping boxes. Every point of the area and a spread of spans must be answered as by looking.
TEST(ChildIndexTest, AnswersAsALookAtEveryChildWouldForAnyBounds)
{
    std::vector<std::vector<Bounds>> layouts;
    std::vector<Bounds> column;
    std::vector<Bounds> reversed;
    for (int i = 0; i < 100; ++i) {
        column.push_back({0, 20 * i, 128, 20});
        reversed.push_back({0, 20 * (99 - i), 128, 20});
    }
    layouts.push_back(column);
    layouts.push_back(reversed);
    // In order of their tops, but the first reaches past all the others.
    layouts.push_back({{0, 0, 50, 290}, {60, 10, 50, 10}, {0, 20, 120, 5}, {0, 20, 10, 300}, {70, 200, 30, 30}});
    layouts.push_back({{0, 0, 100, 100}, {10, 10, 20, 20}, {5, 5, 90, 90}, {0, 0, 100, 100}, {40, 40, 5, 5}});
    layouts.push_back({{0, 30, 50, 10}, {0, 0, 50, 200}, {0, 10, 50, 10}, {20, 5, 0, 50}, {30, 5, 50, -4},
                       {INT32_MAX - 5, INT32_MAX - 5, INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
                       {-10, -10, 30, 30}});
    std::mt19937 random(7);
    std::vector<Bounds> heap;
    for (int i = 0; i < 700; ++i) {
        heap.push_back({static_cast<int32_t>(random() % 200) - 20, static_cast<int32_t>(random() % 300) - 20,
                        static_cast<int32_t>(random() % 60), static_cast<int32_t>(random() % 60)});
    }
    layouts.push_back(heap);

    for (size_t l = 0; l < layouts.size(); ++l) {
        SCOPED_TRACE("layout " + std::to_string(l));
        Layout layout(layouts[l]);
        ChildList& children = layout.children;
        if (children.count > 4) {
            ToolkitAccess::Set(*children.items[3].pointer, kHidden, true);
            children.items[2] = Pointer<Control>();
        }
        ChildIndex index;
        for (int64_t y = -30; y < 320; y += 3) {
            for (int64_t x = -30; x < 220; x += 7) {
                ASSERT_EQ(index.ChildAt(children, x, y), TopmostByLooking(children, x, y)) << x << "," << y;
            }
        }
        const int64_t far = int64_t{INT32_MAX} + 10;
        for (int64_t corner : {-far, int64_t{INT32_MIN}, int64_t{INT32_MAX} - 1, far}) {
            ASSERT_EQ(index.ChildAt(children, corner, corner), TopmostByLooking(children, corner, corner));
        }
        for (int64_t top = -40; top < 320; top += 37) {
            for (int64_t height : {1, 15, 64, 400}) {
                ClientSpan span{-5, top, 150, top + height};
                ASSERT_EQ(MeetingByIndex(index, children, span), MeetingByLooking(children, span)) << top;
            }
        }
    }
}

// A child that counts its paints and notes its place in the order of them.
class CountedButton : public Button {
public:
    void OnPaint() override
    {
        ++paints;
        order.push_back(this);
        Button::OnPaint();
    }

    int paints = 0;
    static std::vector<Control*> order;
};

std::vector<Control*> CountedButton::order;

class ChildIndexFormTest : public ::testing::Test {
protected:
    Pointer<CountedButton> Add(int32_t x, int32_t y, int32_t width, int32_t height)
    {
        Pointer<CountedButton> button(new CountedButton());
        button->x = x;
        button->y = y;
        button->width = width;
        button->height = height;
        Subscribe(*button.pointer, log.pointer);
        form->Controls->Add(Pointer<Control>(button.pointer));
        return button;
    }

    void Show(int32_t height)
    {
        form->set_ClientSize(Size(128, height));
        screen = std::make_unique<FormOnScreen>(*form.pointer, ScreenSize{400, 600});
    }

    void ClickAt(const Control& child)
    {
        screen->Press(screen->CenterX(child), screen->CenterY(child));
        screen->Release(screen->CenterX(child), screen->CenterY(child));
    }

    ~ChildIndexFormTest() override { screen.reset(); }

    Pointer<Form> form{new Form()};
    Pointer<ClickLog> log{new ClickLog()};
    std::unique_ptr<FormOnScreen> screen;
};

TEST_F(ChildIndexFormTest, AClickGoesToTheTopmostChildHoweverTheChildrenLieAndMove)
{
    Pointer<CountedButton> low = Add(0, 40, 128, 20);
    Pointer<CountedButton> high = Add(0, 0, 128, 20);
    Pointer<CountedButton> under = Add(0, 80, 128, 40);
    Pointer<CountedButton> over = Add(32, 90, 64, 20);
    Show(160);

    ClickAt(*low.pointer);
    ClickAt(*high.pointer);
    ClickAt(*over.pointer);
    // The part of the lower child that the upper one leaves free is still the lower one's.
    screen->Press(screen->CenterX(*under.pointer), screen->CenterY(*under.pointer) + 15);
    screen->Release(screen->CenterX(*under.pointer), screen->CenterY(*under.pointer) + 15);
    std::vector<System::Object*> expected = {low.pointer, high.pointer, over.pointer, under.pointer};
    EXPECT_EQ(log->senders, expected);

    // Moved, then added while shown, then removed: each is found where it is now.
    log->senders.clear();
    low->set_Location(Point(0, 130));
    ClickAt(*low.pointer);
    Pointer<CountedButton> late = Add(0, 60, 128, 20);
    ClickAt(*late.pointer);
    form->Controls->RemoveAt(1);
    ClickAt(*high.pointer);
    expected = {low.pointer, late.pointer};
    EXPECT_EQ(log->senders, expected) << "the removed child took no click";
}

TEST_F(ChildIndexFormTest, ARepaintDrawsOnlyTheChildrenInTheDamagedPartInListOrder)
{
    std::vector<Pointer<CountedButton>> column;
    for (int i = 0; i < 1000; ++i) {
        column.push_back(Add(0, 20 * i, 128, 20));
    }
    // Over the lower half of button 2 and the upper half of button 3, added last: drawn after them.
    Pointer<CountedButton> over = Add(0, 50, 128, 20);
    Show(20 * 1000);
    for (Pointer<CountedButton>& button : column) {
        button->paints = 0;
    }
    CountedButton::order.clear();

    screen->window().InvalidateControl(*column[2].pointer);
    screen->window().Repaint();
    std::vector<Control*> expected = {column[2].pointer, over.pointer};
    EXPECT_EQ(CountedButton::order, expected);
    int painted = 0;
    for (Pointer<CountedButton>& button : column) {
        painted += button->paints;
    }
    EXPECT_EQ(painted, 1);
}

} // namespace
} // namespace kivo::test
