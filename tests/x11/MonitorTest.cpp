// The launcher on two monitors of one X screen (Xorg's dummy driver, laid out with xrandr): it stands
// at the primary monitor's top-right corner, wherever the screen's own corner is, and goes there
// again when the monitors change while it runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/Clock.h"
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

class TwoMonitors : public LauncherFixture {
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

class MonitorTest : public TwoMonitors, public ::testing::WithParamInterface<Layout> {};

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

struct MonitorChange {
    const char* what;
    std::vector<std::string> xrandr;
    // The right edge of the monitor the window must then stand on.
    int right;
};

// With no window manager, under one that frames windows (openbox) and one that takes a move asked
// for as its frame's place, without the gravity (twm).
class MonitorChangeTest : public TwoMonitors, public ::testing::WithParamInterface<const char*> {};

TEST_P(MonitorChangeTest, TheWindowGoesToTheCornerOfThePrimaryAsTheMonitorsChange)
{
    // The dummy's two outputs side by side; the right one, smaller, is the primary.
    Xrandr({"--output", "DUMMY0", "--mode", "1024x768", "--pos", "0x0"});
    Xrandr({"--addmode", "DUMMY1", "800x600"});
    Xrandr({"--output", "DUMMY1", "--mode", "800x600", "--pos", "1024x0", "--primary"});
    std::unique_ptr<ChildProcess> manager;
    if (*GetParam() != '\0') {
        std::string program = XServer::FindOnPath(GetParam());
        if (program.empty()) {
            GTEST_SKIP() << GetParam() << " not found: skipped";
        }
        manager = std::make_unique<ChildProcess>(std::vector<std::string>{program}, std::vector<std::string>{"DISPLAY=" + server_.Name()},
                                                 ChildStreams{ChildOutput::Discarded, "", ""});
        ASSERT_TRUE(client_->WaitForWindowManager(10000)) << GetParam() << " did not start";
    }
    AddProgram("A.EX2");
    AddProgram("B.EX2");
    std::unique_ptr<ChildProcess> launcher;
    unsigned long window = StartLauncher(launcher);
    ASSERT_NE(window, 0u);
    auto rightEdge = [&] {
        WindowBox outer = client_->OuterBox(window);
        return outer.y == 0 ? outer.x + outer.width : -1;
    };
    auto awaitRight = [&](int right) {
        long long deadline = NowMs() + 5000;
        while (rightEdge() != right && NowMs() < deadline) {
            usleep(10000);
        }
        return rightEdge();
    };
    EXPECT_EQ(awaitRight(1824), 1824);

    const MonitorChange changes[] = {
        {"its monitor off: the one left", {"--output", "DUMMY1", "--off"}, 1024},
        // RandR keeps the primary for an output that comes back.
        {"its monitor back", {"--output", "DUMMY1", "--mode", "800x600", "--pos", "1024x0"}, 1824},
        {"the other one primary", {"--output", "DUMMY0", "--primary"}, 1024},
        {"and back", {"--output", "DUMMY1", "--primary"}, 1824},
    };
    // The second button's middle: black until the window is drawn where it stands now.
    int x = 0;
    int y = 0;
    auto drawn = [&] {
        ButtonCentre(window, 1, x, y);
        long long deadline = NowMs() + 5000;
        while (client_->ScreenPixel(x, y) == 0 && NowMs() < deadline) {
            usleep(2000);
            ButtonCentre(window, 1, x, y);
        }
        return client_->ScreenPixel(x, y) != 0;
    };
    for (const MonitorChange& change : changes) {
        Xrandr(change.xrandr);
        EXPECT_EQ(awaitRight(change.right), change.right) << change.what;
        EXPECT_FALSE(client_->MappedWindowsNamed(kTitle).empty()) << change.what;
        ASSERT_TRUE(launcher->Running()) << change.what << ": the launcher ended\n" << launcher->Errors();
        EXPECT_TRUE(drawn()) << change.what << ": not drawn where it stands";
    }
    // Its buttons still work where it stands now.
    ASSERT_TRUE(client_->CanFakeInput());
    client_->Click(x, y);
    EXPECT_TRUE(Ran("B.EX2")) << launcher->Errors();
}

INSTANTIATE_TEST_SUITE_P(Managers, MonitorChangeTest, ::testing::Values("", "openbox", "twm"),
    [](const ::testing::TestParamInfo<const char*>& param) { return *param.param == '\0' ? std::string("none") : TestName(param.param); });

} // namespace
} // namespace kivo::test
