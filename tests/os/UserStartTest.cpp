// Start-up services: function lists and the argument list handed to the main callback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/KivoAPI.h"
#include "tests/support/TempDir.h"

namespace kivo::test {
namespace {

std::string calls;

void First()
{
    calls += "1";
}

void Second()
{
    calls += "2";
}

void Third()
{
    calls += "3";
}

FunctionListWord Word(StaticFunction function)
{
    return reinterpret_cast<FunctionListWord>(function);
}

TEST(FunctionList, RunsEveryFunctionInOrder)
{
    calls.clear();
    const FunctionListWord list[] = {UINTPTR_MAX, Word(Second), Word(First), Word(Third), 0};
    setConstructorList(list);
    invokeFuncList(list);
    EXPECT_EQ(calls, "213");
}

TEST(FunctionList, IgnoresListsWithoutTheMarker)
{
    calls.clear();
    const FunctionListWord unmarked[] = {Word(First), Word(Second), 0};
    const FunctionListWord empty[] = {UINTPTR_MAX, 0};
    invokeFuncList(unmarked);
    invokeFuncList(empty);
    invokeFuncList(nullptr);
    EXPECT_EQ(calls, "");
}

std::vector<std::string> seenArguments;

int RecordArguments(List<char*>* arguments)
{
    for (int32_t i = 0; i < arguments->get_Count(); ++i) {
        seenArguments.emplace_back((*arguments)[i]);
    }
    return 42;
}

TEST(UserStart, HandsTheProcessArgumentsToTheCallbackAndReturnsItsResult)
{
    std::vector<std::string> expected;
    std::string cmdline = ReadFile("/proc/self/cmdline");
    for (size_t at = 0; at < cmdline.size(); at = cmdline.find('\0', at) + 1) {
        expected.emplace_back(cmdline.c_str() + at);
    }
    ASSERT_FALSE(expected.empty());
    seenArguments.clear();
    EXPECT_EQ(user_start_impl(RecordArguments), 42);
    EXPECT_EQ(seenArguments, expected);
}

} // namespace
} // namespace kivo::test
