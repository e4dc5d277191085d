// The entry and user_main against recording stand-ins: the order of the steps and what each passes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "startup/UserMain.h"
#include "tests/startup/FakeStartup.h"

// The program entry, built under this name for the test.
int KivoEntry();

namespace kivo::test {
namespace {

using Calls = std::vector<std::string>;

TEST(EntryTest, RunsTheListsAroundTheCallbackAndReturnsItsResult)
{
    for (int result : {0, 7}) {
        SCOPED_TRACE(result);
        Startup() = FakeStartup();
        Startup().startResult = result;
        EXPECT_EQ(KivoEntry(), result);
        EXPECT_EQ(Startup().calls, (Calls{"memory", "register", "invoke registered", "make appNames", "start user_main",
                                          "invoke", "drop appNames"}));
    }
}

struct ArgumentsCase {
    const char* what;
    std::vector<std::string> arguments;
};

class UserMainTest : public ::testing::TestWithParam<ArgumentsCase> {};

// The copy goes to Main as a second share; the toolkit is disposed while user_main still holds its
// array (Main's copy and the test's keep make two), and the result is always 0.
TEST_P(UserMainTest, CopiesTheArgumentsAndBracketsMainWithTheToolkit)
{
    Startup() = FakeStartup();
    std::vector<std::string> texts = GetParam().arguments;
    std::vector<char*> items;
    for (std::string& text : texts) {
        items.push_back(text.data());
    }
    List<char*> arguments(items.data(), static_cast<int32_t>(items.size()));

    EXPECT_EQ(user_main(&arguments), 0);
    EXPECT_EQ(Startup().calls, (Calls{"initialize", "main", "dispose, argument shares 2"}));
    EXPECT_EQ(Startup().arguments, GetParam().arguments);
    EXPECT_EQ(Startup().sharesInMain, 2);
    ASSERT_NE(Startup().kept.refCount, nullptr);
    EXPECT_EQ(*Startup().kept.refCount, 1) << "user_main keeps a share of its arguments";
    Startup().kept.Unset();
}

INSTANTIATE_TEST_SUITE_P(Lists, UserMainTest,
                         ::testing::Values(ArgumentsCase{"none", {}}, ArgumentsCase{"three", {"one", "--x", ""}}),
                         [](const ::testing::TestParamInfo<ArgumentsCase>& param) { return param.param.what; });

} // namespace
} // namespace kivo::test
