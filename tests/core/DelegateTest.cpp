// Delegate and MethodDelegate<T>: shares held by a subscription, and what Invoke passes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ArrayList.h"
#include "core/Delegate.h"
#include "core/Pointer.h"
#include "platform/EventArgs.h"
#include "tests/core/CoreTestSupport.h"

namespace kivo::test {
namespace {

using System::EventArgs;
using System::Object;
using ClickList = System::Collections::ArrayList<Pointer<Delegate>>;

struct Call {
    std::string by;
    Object* sender;
    EventArgs* e;
};

class Target : public Tracked {
public:
    using Tracked::Tracked;

    virtual void Handle(Pointer<Object> sender, Pointer<EventArgs> e)
    {
        calls.push_back({"Target", sender.pointer, e.pointer});
    }

    std::vector<Call> calls;
};

class Derived : public Target {
public:
    using Target::Target;

    void Handle(Pointer<Object> sender, Pointer<EventArgs> e) override
    {
        calls.push_back({"Derived", sender.pointer, e.pointer});
    }
};

TEST(DelegateTest, SubscriptionLeavesTheHandlerOneShareAndTheTargetOneMore)
{
    std::vector<int> log;
    Pointer<Target> form(new Target(1, &log));
    int32_t before = form->refCount;
    Pointer<ClickList> click(new ClickList());
    auto* handler = new MethodDelegate<Target>(Pointer<Target>(form.pointer), &Target::Handle);
    Pointer<Delegate> handle(handler);
    click->Add(handle);
    handle.Unset();

    EXPECT_EQ(handler->refCount, 1);
    EXPECT_EQ(form->refCount, before + 1);
    click.Unset();
    EXPECT_EQ(form->refCount, before);
    EXPECT_TRUE(log.empty());
}

TEST(DelegateTest, DestroyingTheHandlerReleasesAnOnlyTarget)
{
    std::vector<int> log;
    Pointer<Delegate> handler(new MethodDelegate<Target>(Pointer<Target>(new Target(1, &log)), &Target::Handle));
    handler.Unset();
    EXPECT_EQ(log, std::vector<int>{1});
}

TEST(DelegateTest, InvokeRunsTheTargetsOverrideAndRestoresShares)
{
    std::vector<int> log;
    Pointer<Target> target(new Derived(1, &log));
    Pointer<Delegate> handler(new MethodDelegate<Target>(target, &Target::Handle));
    Pointer<Object> sender(new Tracked(2, &log));
    Pointer<EventArgs> e(new EventArgs());

    handler->Invoke(sender, e);
    handler->Invoke(Pointer<Object>(), Pointer<EventArgs>());

    ASSERT_EQ(target->calls.size(), 2U);
    EXPECT_EQ(target->calls[0].by, "Derived");
    EXPECT_EQ(target->calls[0].sender, sender.pointer);
    EXPECT_EQ(target->calls[0].e, e.pointer);
    EXPECT_EQ(target->calls[1].sender, nullptr);
    EXPECT_EQ(target->calls[1].e, nullptr);
    EXPECT_EQ(sender->refCount, 1);
    EXPECT_EQ(e->refCount, 1);
    EXPECT_TRUE(log.empty());
}

TEST(DelegateTest, HandlerNamesItselfSystemObject)
{
    std::vector<int> log;
    Pointer<Delegate> handler(new MethodDelegate<Target>(Pointer<Target>(new Target(1, &log)), &Target::Handle));
    EXPECT_EQ(Text(handler->get_TypeName()), U"System.Object");
    EXPECT_EQ(Text(handler->ToString()), U"System.Object");
}

} // namespace
} // namespace kivo::test
