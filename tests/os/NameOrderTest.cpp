// The listing's name order against a plain comparison sort, on sets that stress its shortcuts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "hosted/os/NameOrder.h"
#include "tests/support/TestName.h"

namespace kivo::test {
namespace {

// The names after the sort, given room for a sorted copy or not.
std::vector<std::string> Sorted(const std::vector<std::string>& names, bool withSpare)
{
    std::vector<DirectoryEntry> records(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        std::memset(records[i].name, 0, sizeof records[i].name);
        std::memcpy(records[i].name, names[i].data(), names[i].size());
    }
    std::vector<DirectoryEntry> spare(withSpare ? names.size() : 0);
    const DirectoryEntry* sorted = SortByName(records.data(), records.size(), withSpare ? spare.data() : nullptr);
    EXPECT_TRUE(sorted == records.data() || (withSpare && sorted == spare.data()));
    std::vector<std::string> out;
    for (size_t i = 0; i < names.size(); ++i) {
        out.emplace_back(sorted[i].name);
    }
    return out;
}

std::vector<std::string> Names(int count, const std::string& prefix, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        std::string name = prefix;
        int length = static_cast<int>(random() % (23 - prefix.size() + 1));
        for (int k = 0; k < length; ++k) {
            // Mostly few distinct bytes, so that ties past the first eight bytes are common.
            name += static_cast<char>(random() % 4 == 0 ? 1 + random() % 255 : 'A' + random() % 3);
        }
        names.push_back(name);
    }
    return names;
}

// The names in byte order, or in reverse, without repeats: as a folder may give them.
std::vector<std::string> Ordered(std::vector<std::string> names, bool reverse)
{
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    if (reverse) {
        std::reverse(names.begin(), names.end());
    }
    return names;
}

std::vector<std::string> Swapped(std::vector<std::string> names)
{
    std::swap(names[names.size() - 2], names.back());
    return names;
}

// Names as a numbered set of programs has them, shuffled.
std::vector<std::string> Numbered(int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back("P" + std::to_string(1000000 + i).substr(1) + ".EX2");
    }
    std::shuffle(names.begin(), names.end(), std::mt19937(9));
    return names;
}

// Each set is made when its test runs, so that no other test of the program starts with a heap that
// the sets have filled.
struct OrderCase {
    const char* what;
    std::vector<std::string> (*make)();
};

class NameOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(NameOrderTest, OrdersLikeAByteWiseComparison)
{
    std::vector<std::string> names = GetParam().make();
    std::vector<std::string> expected = names;
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
        return std::strcmp(a.c_str(), b.c_str()) < 0;
    });
    EXPECT_EQ(Sorted(names, true), expected);
    EXPECT_EQ(Sorted(names, false), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, NameOrderTest,
    ::testing::Values(
        OrderCase{"few", [] { return std::vector<std::string>{"b", "A", "a", "\xC3\xA9.EX2", "A.EX2", ""}; }},
        OrderCase{"shared long prefix", [] { return Names(5000, "PROGRAM", 1); }},
        OrderCase{"same first eight bytes", [] { return Names(3000, "ABCDEFGH", 2); }},
        OrderCase{"random", [] { return Names(20000, "", 3); }},
        OrderCase{"duplicates", [] { return std::vector<std::string>(200, "SAME.EX2"); }},
        OrderCase{"full length", [] { return Names(500, "XXXXXXXXXXXXXXXXXXXXXX", 4); }},
        OrderCase{"same first sixteen bytes", [] { return Names(3000, "ABCDEFGHIJKLMNOP", 5); }},
        OrderCase{"in order", [] { return Ordered(Names(5000, "", 6), false); }},
        OrderCase{"in reverse order", [] { return Ordered(Names(5000, "", 7), true); }},
        OrderCase{"in order but the last", [] { return Swapped(Ordered(Names(5000, "", 8), false)); }},
        OrderCase{"numbered, wide digits", [] { return Numbered(70000); }}),
    [](const ::testing::TestParamInfo<OrderCase>& param) { return TestName(param.param.what); });

} // namespace
} // namespace kivo::test
