// System::Object and Pointer<T>: type names, shared counts, destruction and the null-reference line.
#include <gtest/gtest.h>

#include <vector>

#include "core/Object.h"
#include "core/Pointer.h"
#include "tests/core/CoreTestSupport.h"

namespace kivo::test {
namespace {

class Named : public System::Object {
public:
    System::String get_TypeName() override { return System::String("Test.Named", -1); }
};

// An object that holds the only share of another, as a form holds its buttons.
class Holder : public Tracked {
public:
    using Tracked::Tracked;
    Pointer<Tracked> held;
};

// Not a System::Object: its counter lives apart, as for the toolkit's default screen.
class Apart {
public:
    explicit Apart(std::vector<int>* log) : log_(log) {}
    virtual ~Apart() { log_->push_back(1); }

private:
    std::vector<int>* log_;
};

TEST(ObjectTest, StartsUnsharedAndNamesItself)
{
    System::Object object;
    EXPECT_EQ(object.refCount, 0);
    EXPECT_EQ(Text(object.get_TypeName()), U"System.Object");
    EXPECT_EQ(Text(object.ToString()), U"System.Object");
}

TEST(ObjectTest, ToStringFollowsAnOverriddenTypeName)
{
    Named named;
    System::Object& object = named;
    EXPECT_EQ(Text(object.ToString()), U"Test.Named");
}

TEST(PointerTest, HandleOfNullIsEmptyAndUnsetDoesNothing)
{
    Pointer<Tracked> handle(nullptr);
    handle.Unset();
    EXPECT_EQ(handle.pointer, nullptr);
    EXPECT_EQ(handle.refCount, nullptr);
    EXPECT_FALSE(handle.manage);
    ExpectFatal({"member access through an empty handle", [] {
                     Pointer<Tracked> empty;
                     (void)empty->id();
                 },
                 "ERROR: [Pointer] null reference exception\n"});
}

TEST(PointerTest, TwoHandlesBuiltFromOneRawObjectShareOneCount)
{
    std::vector<int> log;
    auto* object = new Tracked(7, &log);
    Pointer<Tracked> first(object);
    Pointer<Tracked> second(object);
    EXPECT_EQ(first.refCount, &object->refCount);
    EXPECT_EQ(object->refCount, 2);
    first.Unset();
    EXPECT_EQ(first.pointer, nullptr);
    EXPECT_EQ(first.refCount, nullptr);
    EXPECT_EQ(object->refCount, 1);
    EXPECT_TRUE(log.empty());
    second.Unset();
    EXPECT_EQ(log, std::vector<int>{7});
}

TEST(PointerTest, AssigningAnotherObjectDropsTheOldShare)
{
    std::vector<int> log;
    auto* kept = new Tracked(1, &log);
    Pointer<Tracked> handle(kept);
    Pointer<Tracked> copy(handle);
    EXPECT_EQ(kept->refCount, 2);
    handle = new Tracked(2, &log);
    EXPECT_EQ(kept->refCount, 1);
    copy = handle;
    EXPECT_EQ(log, std::vector<int>{1});
    EXPECT_EQ(handle->refCount, 2);
}

TEST(PointerTest, ReassigningWhatItHoldsKeepsTheShare)
{
    std::vector<int> log;
    Pointer<Tracked> handle(new Tracked(1, &log));
    handle = handle.pointer;
    Pointer<Tracked>& same = handle;
    handle = same;
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(handle->refCount, 1);
}

TEST(PointerTest, AssigningAHandleThatTheOldObjectHoldsKeepsTheNewObject)
{
    std::vector<int> log;
    Pointer<Holder> outer(new Holder(1, &log));
    outer->held = new Tracked(2, &log);
    Pointer<Tracked> handle(outer.pointer);
    outer.Unset();
    // The holder's last share goes while `handle` takes what the holder held.
    handle = static_cast<Holder*>(handle.pointer)->held;
    EXPECT_EQ(log, std::vector<int>{1});
    EXPECT_EQ(handle->id(), 2);
    EXPECT_EQ(handle->refCount, 1);
}

TEST(PointerTest, AssigningARawObjectThatOnlyTheOldObjectHoldsKeepsIt)
{
    std::vector<int> log;
    Pointer<Tracked> handle(new Holder(1, &log));
    static_cast<Holder*>(handle.pointer)->held = new Tracked(2, &log);
    // The old object goes with this assignment, and with it the only other share of the new one.
    handle = static_cast<Holder*>(handle.pointer)->held.pointer;
    EXPECT_EQ(log, std::vector<int>{1});
    EXPECT_EQ(handle->id(), 2);
    EXPECT_EQ(handle->refCount, 1);
}

TEST(PointerTest, ManagedCounterIsReleasedWithTheLastShare)
{
    std::vector<int> log;
    Pointer<Apart> first;
    first.pointer = new Apart(&log);
    first.refCount = new int32_t(1);
    first.manage = true;
    Pointer<Apart> second(first);
    EXPECT_TRUE(second.manage);
    EXPECT_EQ(*second.refCount, 2);
    first.Unset();
    EXPECT_TRUE(log.empty());
    second.Unset();
    EXPECT_EQ(log, std::vector<int>{1});
    EXPECT_TRUE(second.manage);
}

// A handle that managed a counter apart and is then given an object shares the object's own counter:
// its last share must destroy the object, not release the object's inside as a counter.
TEST(PointerTest, AnObjectGivenToAHandleThatManagedACounterKeepsItsOwnCounter)
{
    std::vector<int> log;
    Pointer<Tracked> handle;
    handle.pointer = new Tracked(1, &log);
    handle.refCount = new int32_t(1);
    handle.manage = true;
    handle = new Tracked(2, &log);
    EXPECT_EQ(log, std::vector<int>{1});
    EXPECT_EQ(handle.refCount, &handle.pointer->refCount);
    EXPECT_FALSE(handle.manage);
    handle.Unset();
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
}

} // namespace
} // namespace kivo::test
