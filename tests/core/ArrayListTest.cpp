// ArrayList<T> over strings and handles: growth, removal, search, type name and the range line.
#include <gtest/gtest.h>

#include <vector>

#include "core/ArrayList.h"
#include "core/Delegate.h"
#include "core/Pointer.h"
#include "tests/core/CoreTestSupport.h"

namespace kivo::test {
namespace {

using System::String;
using System::Collections::ArrayList;
using StringList = ArrayList<String>;
using HandleList = ArrayList<Pointer<Tracked>>;

Pointer<StringList> ListOf(std::initializer_list<const char*> texts)
{
    Pointer<StringList> list(new StringList());
    for (const char* text : texts) {
        list->Add(String(text, -1));
    }
    return list;
}

std::vector<std::u32string> Contents(const Pointer<StringList>& list)
{
    std::vector<std::u32string> texts;
    for (int32_t i = 0; i < list->get_Count(); ++i) {
        texts.push_back(Text(list->get_Item(i)));
    }
    return texts;
}

// Finds nothing, so a Remove that goes through the virtual IndexOf removes nothing.
class BlindList : public StringList {
public:
    int32_t IndexOf(String) override { return -1; }
};

TEST(ArrayListTest, GetItemOutsideTheCountEndsTheProcess)
{
    const FatalCase cases[] = {
        {"index 0 of a new list", [] { (void)ListOf({})->get_Item(0); }, "ERROR: [ArrayList] out of range (0/0)\n"},
        {"index -1 of 3", [] { (void)ListOf({"a", "b", "c"})->get_Item(-1); },
         "ERROR: [ArrayList] out of range (-1/3)\n"},
        {"index 3 of 3", [] { (void)ListOf({"a", "b", "c"})->get_Item(3); },
         "ERROR: [ArrayList] out of range (3/3)\n"},
    };
    for (const FatalCase& fatal : cases) {
        ExpectFatal(fatal);
    }
}

TEST(ArrayListTest, NamesItselfWhateverItHolds)
{
    Pointer<System::Object> strings(new StringList());
    Pointer<System::Object> handles(new ArrayList<Pointer<Delegate>>());
    for (const Pointer<System::Object>& list : {strings, handles}) {
        EXPECT_EQ(Text(list->get_TypeName()), U"System.Collections.ArrayList");
        EXPECT_EQ(Text(list->ToString()), U"System.Collections.ArrayList");
    }
}

TEST(ArrayListTest, GrowthDoublesAndKeepsOrderAndShares)
{
    std::vector<int> log;
    std::vector<Pointer<Tracked>> mine;
    Pointer<HandleList> list(new HandleList());
    EXPECT_EQ(list->capacity, 16);
    for (int32_t slot = 0; slot < 16; ++slot) {
        EXPECT_EQ(list->items[slot].pointer, nullptr);
        EXPECT_EQ(list->items[slot].refCount, nullptr);
    }
    std::vector<int32_t> capacities;
    for (int id = 0; id < 33; ++id) {
        mine.emplace_back(new Tracked(id, &log));
        list->Add(mine.back());
        capacities.push_back(list->capacity);
    }
    EXPECT_EQ(capacities[15], 16);
    EXPECT_EQ(capacities[16], 32);
    EXPECT_EQ(capacities[31], 32);
    EXPECT_EQ(capacities[32], 64);
    EXPECT_EQ(list->get_Count(), 33);
    EXPECT_TRUE(log.empty());
    for (int id = 0; id < 33; ++id) {
        EXPECT_EQ(list->get_Item(id).pointer, mine[id].pointer);
        EXPECT_EQ(mine[id]->refCount, 2);
    }
    for (int32_t slot = 33; slot < 64; ++slot) {
        EXPECT_EQ(list->items[slot].pointer, nullptr);
    }
}

TEST(ArrayListTest, StringsKeepTheirOrderAcrossGrowth)
{
    Pointer<StringList> list(new StringList());
    std::vector<std::u32string> expected;
    for (int i = 0; i < 40; ++i) {
        // Appended in order: GCC 12 reports a false overlap for a literal put before a temporary.
        std::string text = "P";
        text += std::to_string(i);
        text += ".ELF";
        list->Add(String(text.c_str(), -1));
        expected.emplace_back(text.begin(), text.end());
    }
    EXPECT_EQ(Contents(list), expected);
}

TEST(ArrayListTest, RemoveAtMovesLaterElementsDownAndEmptiesTheLastSlot)
{
    struct Case {
        int32_t index;
        std::vector<std::u32string> left;
    };
    const Case cases[] = {{0, {U"b", U"c"}}, {1, {U"a", U"c"}}, {2, {U"a", U"b"}}};
    for (const Case& removal : cases) {
        SCOPED_TRACE(removal.index);
        Pointer<StringList> list = ListOf({"a", "b", "c"});
        list->RemoveAt(removal.index);
        EXPECT_EQ(Contents(list), removal.left);
        EXPECT_EQ(list->items[2].pointer, nullptr);
        EXPECT_EQ(list->items[2].get_Length(), 0);
    }
}

TEST(ArrayListTest, RemoveTakesOnlyTheFirstEqualString)
{
    Pointer<StringList> list = ListOf({"a", "b", "a"});
    list->Remove(String("a", -1));
    EXPECT_EQ(Contents(list), (std::vector<std::u32string>{U"b", U"a"}));
    list->Remove(String("z", -1));
    EXPECT_EQ(Contents(list), (std::vector<std::u32string>{U"b", U"a"}));

    Pointer<StringList> blind(new BlindList());
    blind->Add(String("a", -1));
    blind->Remove(String("a", -1));
    EXPECT_EQ(blind->get_Count(), 1);
}

TEST(ArrayListTest, IndexOfFindsAnEqualStringMadeApart)
{
    Pointer<StringList> list = ListOf({"A.ELF", "B.EXE", "B.EXE"});
    String probe("B.EXE", -1);
    EXPECT_NE(probe.pointer, list->items[1].pointer);
    EXPECT_EQ(list->IndexOf(probe), 1);
    EXPECT_EQ(list->IndexOf(String("b.exe", -1)), -1);
    EXPECT_EQ(list->IndexOf(String()), -1);
}

TEST(ArrayListTest, HandlesMatchByObjectAndEmptyMatchesOnlyWithinCount)
{
    std::vector<int> log;
    Pointer<Tracked> a(new Tracked(1, &log));
    Pointer<Tracked> b(new Tracked(2, &log));
    Pointer<Tracked> stranger(new Tracked(3, &log));
    Pointer<HandleList> list(new HandleList());
    list->Add(a);
    EXPECT_EQ(list->IndexOf(Pointer<Tracked>()), -1);
    list->Add(Pointer<Tracked>());
    list->Add(b);
    list->Add(Pointer<Tracked>());
    EXPECT_EQ(list->IndexOf(Pointer<Tracked>(b.pointer)), 2);
    EXPECT_EQ(list->IndexOf(stranger), -1);
    EXPECT_EQ(list->IndexOf(Pointer<Tracked>()), 1);

    list->Remove(a);
    EXPECT_EQ(a->refCount, 1);
    EXPECT_EQ(list->get_Count(), 3);
    EXPECT_EQ(list->items[3].pointer, nullptr);
    EXPECT_EQ(b->refCount, 2);
}

TEST(ArrayListTest, DroppingTheLastHandleReleasesEachElementOnce)
{
    std::vector<int> log;
    Pointer<Tracked> shared(new Tracked(1, &log));
    Pointer<HandleList> list(new HandleList());
    list->Add(shared);
    list->Add(Pointer<Tracked>(new Tracked(2, &log)));
    EXPECT_EQ(shared->refCount, 2);
    list.Unset();
    EXPECT_EQ(log, std::vector<int>{2});
    EXPECT_EQ(shared->refCount, 1);
}

} // namespace
} // namespace kivo::test
