// Control::add_Click: the first subscription makes the control's list; later ones append in order.
#include <gtest/gtest.h>

#include <vector>

#include "core/Delegate.h"
#include "core/Pointer.h"
#include "platform/Control.h"

namespace kivo::test {
namespace {

using System::Kivo::Forms::Control;

class Target : public System::Object {
public:
    void Handle(Pointer<System::Object>, Pointer<System::EventArgs>) {}
};

TEST(ClickSubscriptionTest, FirstMakesTheListLaterOnesAppendAndGrowInOrder)
{
    Pointer<Control> control(new Control());
    ASSERT_EQ(control->Click.pointer, nullptr);
    Pointer<Target> target(new Target());
    int32_t before = target->refCount;
    std::vector<Delegate*> handlers;
    for (int i = 0; i < 17; ++i) {
        // As the window subscribes: a new handle to the target, a handle to the handler, both let go.
        Pointer<Target> subscriber(target.pointer);
        auto* handler = new MethodDelegate<Target>(subscriber, &Target::Handle);
        handlers.push_back(handler);
        Pointer<Delegate> handle(handler);
        control->add_Click(handle);
        handle.Unset();
        subscriber.Unset();

        auto* list = control->Click.pointer;
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->refCount, 1);
        EXPECT_EQ(handler->refCount, 1);
        EXPECT_EQ(target->refCount, before + i + 1);
        if (i == 0) {
            EXPECT_EQ(list->get_Count(), 1);
            EXPECT_EQ(list->capacity, 16);
        }
    }
    auto* list = control->Click.pointer;
    EXPECT_EQ(list->get_Count(), 17);
    EXPECT_EQ(list->capacity, 32);
    for (int32_t k = 0; k < 17; ++k) {
        EXPECT_EQ(list->get_Item(k).pointer, handlers[k]);
    }
    control.Unset();
    EXPECT_EQ(target->refCount, before);
}

} // namespace
} // namespace kivo::test
