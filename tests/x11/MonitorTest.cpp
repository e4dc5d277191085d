// The launcher on two monitors of one X screen (Xorg's dummy driver, laid out with xrandr): it stands
// at the primary monitor's top-right corner, wherever the screen's own corner is.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestName.h"
#include "tests/x11/LauncherFixture.h"

namespace kivo::test {
namespace {

struct Layout {
    const char* what;
    // xrandr --setmonitor arguments, a '*' before the primary's name.
    std::vector<std::vector<std::string>> monitors;
    // The primary's top-right corner.
    int right;
    int top;
};

// GoogleTest names the case by its description.
void PrintTo(const Layout& layout, std::ostream* out)
{
    *out << layout.what;
}

class MonitorTest : public LauncherFixture, public ::testing::WithParamInterface<Layout> {
protected:
    void SetUp() override
    {
        if (XServer::FindOnPath("xrandr").empty()) {
            GTEST_SKIP() << "xrandr not found: two monitors not tried";
        }
        if (!server_.StartDummyXorg(root_.dir().MakeDir("xorg"))) {
            GTEST_SKIP() << "no Xorg with the dummy driver (" << server_.Error() << "): two monitors not tried";
        }
        ASSERT_TRUE(UseServer());
    }

    void Xrandr(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), XServer::FindOnPath("xrandr"));
        ChildOutcome outcome = RunProgram(arguments, {"DISPLAY=" + server_.Name()});
        ASSERT_EQ(outcome.exitStatus, 0) << arguments[1] << ": " << outcome.errors;
    }
};

TEST_P(MonitorTest, TheWindowStandsAtThePrimarysTopRightCorner)
{
    // The dummy's own output goes, so that only the monitors laid out here are left.
    Xrandr({"--output", "DUMMY0", "--off"});
    Xrandr({"--fb", "2048x1024"});
    for (const std::vector<std::string>& monitor : GetParam().monitors) {
        std::vector<std::string> arguments = {"--setmonitor"};
        arguments.insert(arguments.end(), monitor.begin(), monitor.end());
        arguments.push_back("none");
        Xrandr(arguments);
    }
    AddProgram("A.EX2");
    std::unique_ptr<ChildProcess> launcher;
    unsigned long window = StartLauncher(launcher);
    ASSERT_NE(window, 0u);
    WindowBox box = client_->OuterBox(window);
    EXPECT_EQ(box.width, OuterWidth());
    EXPECT_EQ(box.x + box.width, GetParam().right);
    EXPECT_EQ(box.y, GetParam().top);
}

INSTANTIATE_TEST_SUITE_P(Layouts, MonitorTest,
    ::testing::Values(
        // The screen's top-right corner (2048, 0) lies on no monitor.
        Layout{"primary left, a smaller one lower right",
            {{"*LEFT", "1280/340x1024/270+0+0"}, {"RIGHT", "768/200x600/160+1280+400"}}, 1280, 0},
        Layout{"primary right, lower on the left",
            {{"LEFT", "1280/340x1024/270+0+200"}, {"*RIGHT", "768/200x600/160+1280+0"}}, 2048, 0},
        // Without a primary, the monitor that holds the screen's origin.
        Layout{"no primary", {{"RIGHT", "768/200x600/160+1280+100"}, {"LEFT", "1280/340x1024/270+0+0"}}, 1280, 0}),
    [](const ::testing::TestParamInfo<Layout>& param) { return TestName(param.param.what); });

} // namespace
} // namespace kivo::test
