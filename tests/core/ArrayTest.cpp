// Array<T>: shared storage, release of every allocated element, and the array's error lines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

#include "core/Array.h"
#include "tests/core/CoreTestSupport.h"

namespace kivo::test {
namespace {

std::vector<int> destroyed;

// Numbers itself in order of construction and logs its end.
class Element {
public:
    Element() : id_(next_++) {}
    ~Element() { destroyed.push_back(id_); }

    static void Restart() { next_ = 0; }

private:
    static int next_;
    int id_;
};

int Element::next_ = 0;

Array<int> ThreeInts()
{
    Array<int> array;
    array.Set(new int[3]{10, 20, 30}, 3, true);
    return array;
}

TEST(ArrayTest, MisuseEndsTheProcessWithItsLine)
{
    const FatalCase cases[] = {
        {"index -1 of 3", [] { (void)ThreeInts()[-1]; }, "ERROR: [Array] out of range (-1/3)\n"},
        {"index 3 of 3", [] { (void)ThreeInts()[3]; }, "ERROR: [Array] out of range (3/3)\n"},
        {"no storage, index 0", [] { (void)Array<int>()[0]; }, "ERROR: [Array] null reference exception\n"},
        {"no storage is tested before the index", [] { (void)Array<int>()[-1]; },
         "ERROR: [Array] null reference exception\n"},
        {"storage of 0 elements, index 0",
         [] {
             Array<int> array;
             array.Set(new int[0], 0, true);
             (void)array[0];
         },
         "ERROR: [Array] out of range (0/0)\n"},
        {"Set without storage but length 2", [] { Array<int>().Set(nullptr, 2, true); },
         "ERROR: [Array] out of memory\n"},
        {"copy of an array claiming 2 elements without storage",
         [] {
             Array<int> broken;
             broken.length = 2;
             Array<int> copy = ThreeInts();
             copy = broken;
         },
         "ERROR: [Array] out of memory\n"},
    };
    for (const FatalCase& fatal : cases) {
        ExpectFatal(fatal);
    }
}

TEST(ArrayTest, SetWithoutStorageOfLengthZeroIsQuietAndOwnsNothing)
{
    ChildOutcome outcome = RunInChild([] {
        Array<int> array;
        array.Set(nullptr, 0, true);
        if (array.pointer != nullptr || array.refCount != nullptr || array.get_Length() != 0) {
            _exit(2);
        }
    });
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.exitStatus, 0);
}

TEST(ArrayTest, CopiesShareStorageUntilTheLastLetsGo)
{
    Array<int> array = ThreeInts();
    ASSERT_NE(array.refCount, nullptr);
    EXPECT_EQ(*array.refCount, 1);
    Array<int> copy(array);
    EXPECT_EQ(copy.pointer, array.pointer);
    EXPECT_EQ(*array.refCount, 2);
    copy[1] = 21;
    EXPECT_EQ(array[1], 21);

    copy.Unset();
    EXPECT_EQ(copy.pointer, nullptr);
    EXPECT_EQ(copy.refCount, nullptr);
    EXPECT_EQ(copy.get_Length(), 0);
    EXPECT_EQ(*array.refCount, 1);
    EXPECT_EQ(array[2], 30);

    // Through a second name, as a self-assignment arrives in real code.
    Array<int>& same = array;
    array = same;
    EXPECT_EQ(*array.refCount, 1);
    EXPECT_EQ(array[0], 10);
}

TEST(ArrayTest, LastUnsetDestroysEveryAllocatedElementLastFirst)
{
    destroyed.clear();
    Element::Restart();
    Array<Element> array;
    // Four made, two in use: the count to destroy comes from the allocation.
    array.Set(new Element[4], 2, true);
    Array<Element> copy(array);
    array.Unset();
    EXPECT_TRUE(destroyed.empty());
    copy.Unset();
    EXPECT_EQ(destroyed, (std::vector<int>{3, 2, 1, 0}));
}

TEST(ArrayTest, UnmanagedStorageIsReferredToButNeverReleased)
{
    int storage[2] = {1, 2};
    Array<int> array;
    array.Set(storage, 2, false);
    EXPECT_EQ(array.refCount, nullptr);
    EXPECT_EQ(array[1], 2);
    array.Unset();
    EXPECT_EQ(array.pointer, storage);
    EXPECT_EQ(array.get_Length(), 2);
}

} // namespace
} // namespace kivo::test
