// The launcher on two monitors of one X screen (Xorg's dummy driver, laid out with xrandr): it stands
// at the primary monitor's top-right corner, wherever the screen's own corner is, and goes there
// again when the monitors change while it runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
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

    // The dummy's two outputs side by side, 1024x768 and 800x600; the right one, smaller, is the primary.
    void SideBySide()
    {
        Xrandr({"--output", "DUMMY0", "--mode", "1024x768", "--pos", "0x0"});
        Xrandr({"--addmode", "DUMMY1", "800x600"});
        Xrandr({"--output", "DUMMY1", "--mode", "800x600", "--pos", "1024x0", "--primary"});
    }

    // Starts the window manager `program` ("" for none); false (the test skipped) where it is missing.
    bool StartManager(const char* program)
    {
        if (*program == '\0') {
            return true;
        }
        std::string path = XServer::FindOnPath(program);
        if (path.empty()) {
            return false;
        }
        manager_ = std::make_unique<ChildProcess>(std::vector<std::string>{path}, std::vector<std::string>{"DISPLAY=" + server_.Name()},
                                                  ChildStreams{ChildOutput::Discarded, "", ""});
        return client_->WaitForWindowManager(10000);
    }

    // The outer box of `window` once `done` says it stands as it should, or as it stands after 5 s.
    template <typename Done>
    WindowBox OuterBoxOnce(unsigned long window, Done done)
    {
        WaitUntil([&] { return done(client_->OuterBox(window)); });
        return client_->OuterBox(window);
    }

    std::unique_ptr<ChildProcess> manager_;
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
// for as its frame's place, without the gravity (twm): the monitors side by side, the manager started.
class MonitorChangeTest : public TwoMonitors, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        TwoMonitors::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        SideBySide();
        if (!StartManager(GetParam())) {
            GTEST_SKIP() << GetParam() << " not found or not started: skipped";
        }
    }
};

TEST_P(MonitorChangeTest, TheWindowGoesToTheCornerOfThePrimaryAsTheMonitorsChange)
{
    AddProgram("A.EX2");
    AddProgram("B.EX2");
    std::unique_ptr<ChildProcess> launcher;
    unsigned long window = StartLauncher(launcher);
    ASSERT_NE(window, 0u);
    auto awaitRight = [&](int right) {
        WindowBox outer = OuterBoxOnce(window, [right](const WindowBox& box) { return box.y == 0 && box.x + box.width == right; });
        return outer.y == 0 ? outer.x + outer.width : -1;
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

std::string ManagerName(const ::testing::TestParamInfo<const char*>& param)
{
    return *param.param == '\0' ? std::string("none") : TestName(param.param);
}

INSTANTIATE_TEST_SUITE_P(Managers, MonitorChangeTest, ::testing::Values("", "openbox", "twm"), ManagerName);

// A window the user moved: where no manager moves it (none, twm) and where one does (openbox).
class DraggedWindowTest : public MonitorChangeTest {};

TEST_P(DraggedWindowTest, TheWindowKeepsTheUsersDistanceFromThePrimarysCornerOnAMonitor)
{
    AddProgram("A.EX2");
    AddProgram("B.EX2");
    std::unique_ptr<ChildProcess> launcher;
    unsigned long window = StartLauncher(launcher);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(client_->CanFakeInput());
    WindowBox corner = OuterBoxOnce(window, [](const WindowBox& box) { return box.y == 0 && box.x + box.width == 1824; });
    ASSERT_EQ(corner.x + corner.width, 1824);
    // Where the frame's top-right corner must stand.
    auto standsAt = [&](int right, int top) {
        WindowBox outer = OuterBoxOnce(window, [&](const WindowBox& box) { return box.x + box.width == right && box.y == top; });
        return std::make_pair(outer.x + outer.width, outer.y);
    };
    auto drag = [&](int dx, int dy) {
        DragTitleBar(window, dx, dy);
        usleep(300000);
    };
    drag(-300, 200);
    ASSERT_EQ(standsAt(1524, 200), std::make_pair(1524, 200)) << launcher->Errors();

    const struct {
        const char* what;
        std::vector<std::string> xrandr;
        int right;
        int top;
    } changes[] = {
        {"its monitor off: as far from the left one's corner", {"--output", "DUMMY1", "--off"}, 724, 200},
        {"its monitor back: where the user left it", {"--output", "DUMMY1", "--mode", "800x600", "--pos", "1024x0"}, 1524, 200},
        {"the other one primary", {"--output", "DUMMY0", "--primary"}, 724, 200},
        {"and back", {"--output", "DUMMY1", "--primary"}, 1524, 200},
    };
    for (const auto& change : changes) {
        Xrandr(change.xrandr);
        EXPECT_EQ(standsAt(change.right, change.top), std::make_pair(change.right, change.top)) << change.what;
    }

    // Left across the monitors' border, then kept wholly on the primary when the other one goes and
    // the primary moves to the screen's origin: 700 from its corner would leave the frame's left part
    // off the screen.
    drag(-400, 0);
    ASSERT_EQ(standsAt(1124, 200), std::make_pair(1124, 200)) << launcher->Errors();
    Xrandr({"--output", "DUMMY0", "--off"});
    WindowBox kept = OuterBoxOnce(window, [](const WindowBox& box) { return box.x == 0 && box.y == 200; });
    EXPECT_EQ(kept.x, 0);
    EXPECT_EQ(kept.y, 200);

    // Drawn and working where it stands.
    int x = 0;
    int y = 0;
    ButtonCentre(window, 1, x, y);
    client_->Click(x, y);
    EXPECT_TRUE(Ran("B.EX2")) << launcher->Errors();
}

INSTANTIATE_TEST_SUITE_P(Managers, DraggedWindowTest, ::testing::Values("", "openbox", "twm"), ManagerName);

} // namespace
} // namespace kivo::test
