// The launcher at a scale on Xvfb, asked for by KIVO_SCALE or by Xft.dpi, and the one line it ends
// with when its display cannot be had.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/Clock.h"
#include "tests/support/KivoRoot.h"
#include "tests/x11/LauncherFixture.h"

namespace kivo::test {
namespace {

// The dump of the launcher with A.EX2, B.ELF and C.EXE on a screen 1024 toolkit pixels wide.
const char* const kDump =
    "System.Kivo.Forms.Form \"Kivo Launcher\" 892 0 132 84 opacity=0.80\n"
    "  System.Kivo.Forms.Button \"A.EX2\" 0 0 128 20\n"
    "  System.Kivo.Forms.Button \"B.ELF\" 0 20 128 20\n"
    "  System.Kivo.Forms.Button \"C.EXE\" 0 40 128 20\n";

// Tests that share one Xvfb per test, twice as wide and high as the screen of the dump, so a
// launcher at scale 2 sees 1024 by 768 toolkit pixels. The scale is asked for through the
// environment, the resource database or a settings manager, and is then read back from the
// window's box and from clicks that must start the right program.
class LauncherScaleTest : public LauncherFixture {
protected:
    void SetUp() override
    {
        if (XServer::FindOnPath("Xvfb").empty()) {
            GTEST_SKIP() << "Xvfb not found: X11 tests skipped";
        }
        // Twice the size of the screen the dump is made on.
        ASSERT_TRUE(StartXvfb("2048x1536x24"));
    }

    // A load replaces the whole resource database, so an empty string clears an earlier Xft.dpi; a
    // merge would leave it standing. The assertion returns from this helper alone, not from the
    // test that calls it.
    void LoadResources(const std::string& resources) { ASSERT_TRUE(Xrdb("-load", resources)); }
};

TEST_F(LauncherScaleTest, TheWindowGrowsByTheScaleAndAClickAtTheScaledPlaceHitsItsButton)
{
    struct Case {
        const char* what;
        // Xft.dpi in the resource database, or null for none.
        const char* dpi;
        // The value of KIVO_SCALE, or null to leave it out of the launcher's extra environment.
        const char* setting;
        int scale;
    };
    // 96 dpi is scale 1, so 192 gives 2, and 144 gives 1.5, which rounds up to 2. In the last case
    // the two sources disagree, and the variable's 1 must win over the 2 of the database.
    const Case cases[] = {
        {"KIVO_SCALE=2", nullptr, "2", 2},
        {"Xft.dpi 192", "192", nullptr, 2},
        {"Xft.dpi 144 rounds to 2", "144", nullptr, 2},
        {"KIVO_SCALE over Xft.dpi", "192", "1", 1},
    };
    bool haveXrdb = !XServer::FindOnPath("xrdb").empty();
    AddProgram("A.EX2");
    AddProgram("B.ELF");
    AddProgram("C.EXE");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.dpi != nullptr && !haveXrdb) {
            std::printf("xrdb not found: %s skipped\n", c.what);
            continue;
        }
        // The server outlives each launcher and keeps its database, so every case that runs sets
        // it anew before the start.
        LoadResources(c.dpi != nullptr ? std::string("Xft.dpi: ") + c.dpi + "\n" : "");
        std::string dump = output_ + "/dump.txt";
        std::vector<std::string> extra = {"KIVO_DUMP=" + dump};
        if (c.setting != nullptr) {
            extra.push_back(std::string("KIVO_SCALE=") + c.setting);
        }
        std::unique_ptr<ChildProcess> launcher;
        unsigned long window = StartLauncher(launcher, extra);
        ASSERT_NE(window, 0u);
        WindowBox box = client_->Box(window);
        EXPECT_EQ(box.width, c.scale * OuterWidth());
        EXPECT_EQ(box.height, c.scale * OuterHeight(3));
        // At scale 2 the dump's 132 pixels become 264 on the screen, so x is 2048 - 264 = 1784,
        // which is the dump's 892 doubled.
        EXPECT_EQ(box.x, client_->ScreenWidth() - box.width);
        EXPECT_EQ(box.y, 0);

        ASSERT_TRUE(client_->CanFakeInput());
        int x = 0;
        int y = 0;
        ButtonCentre(window, 1, x, y, c.scale);
        client_->Click(x, y);
        EXPECT_TRUE(Ran("B.ELF")) << launcher->Errors();
        // A marker left here would satisfy the next case's wait without any click having worked.
        unlink((apps_ + "/B.ELF.ran").c_str());
        EXPECT_NE(access((apps_ + "/A.EX2.ran").c_str(), F_OK), 0);

        kill(launcher->pid(), SIGTERM);
        EXPECT_EQ(launcher->Wait(5000).exitStatus, 0);
        // The dump is in toolkit pixels and places the form at 892, which holds for a screen 1024
        // wide. At scale 1 this screen is 2048 wide and the form stands elsewhere.
        if (c.scale == 2) {
            EXPECT_EQ(ReadFile(dump), kDump);
        }
        // The next start looks for its window by title and could otherwise find this one, still on
        // its way out.
        ASSERT_TRUE(client_->WaitForNoWindow(kTitle, 5000));
    }
}

TEST_F(LauncherScaleTest, TheWindowFollowsTheDpiWhileItRunsAndStaysInItsCorner)
{
    if (XServer::FindOnPath("xrdb").empty()) {
        GTEST_SKIP() << "xrdb not found: skipped";
    }
    AddProgram("A.EX2");
    AddProgram("B.ELF");
    AddProgram("C.EXE");
    LoadResources("");
    std::unique_ptr<ChildProcess> launcher;
    unsigned long window = StartLauncher(launcher);
    ASSERT_NE(window, 0u);
    // The result of the wait is dropped on purpose: after a timeout the box as it stands is
    // returned, and the expectations below then show the size that was reached.
    auto scaledTo = [&](int scale) {
        WaitUntil([&] { return client_->Box(window).width == scale * OuterWidth(); });
        return client_->Box(window);
    };
    struct Step {
        const char* what;
        // Resources merged in, or a manager's Xft/DPI in 1024ths (-1: the manager goes).
        const char* resources;
        int settingsDpi;
        int scale;
    };
    // Each step builds on the state the ones before it left. The resources stay at 96 dpi from the
    // second step on, so when the manager goes while it says 288, the window must fall from scale
    // 3 to 1.
    const Step steps[] = {
        {"Xft.dpi 192 merged", "Xft.dpi: 192\n", 0, 2},
        {"back to 96", "Xft.dpi: 96\n", 0, 1},
        // A settings manager's word goes before the resources'.
        {"a settings manager at 192", nullptr, 192 * 1024, 2},
        {"its setting at 96", nullptr, 96 * 1024, 1},
        {"its setting at 288", nullptr, 288 * 1024, 3},
        {"the manager gone: the resources again", nullptr, -1, 1},
    };
    ASSERT_TRUE(client_->CanFakeInput());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Resources are looked at first, so the 0 in the steps that merge them is never served as
        // a setting.
        if (step.resources != nullptr) {
            ASSERT_TRUE(Xrdb("-merge", step.resources));
        } else if (step.settingsDpi < 0) {
            client_->StopServingSettings();
        } else {
            client_->ServeDpiSetting(step.settingsDpi);
        }
        WindowBox box = scaledTo(step.scale);
        EXPECT_EQ(box.width, step.scale * OuterWidth());
        EXPECT_EQ(box.height, step.scale * OuterHeight(3));
        // The right edge stays put while the width changes: x goes from 2048 - 132 = 1916 at scale
        // 1 to 1784 at scale 2 and 1652 at scale 3.
        EXPECT_EQ(box.x + box.width, client_->ScreenWidth());
        EXPECT_EQ(box.y, 0);
        // Drawn at the new size, and its buttons are where they are drawn.
        int x = 0;
        int y = 0;
        ButtonCentre(window, 1, x, y, step.scale);
        // The window can have its new size before it is drawn; the bare screen is black, so a
        // pixel other than 0 shows that the button is there.
        EXPECT_TRUE(WaitUntil([&] { return client_->ScreenPixel(x, y) != 0; }));
        client_->Click(x, y);
        EXPECT_TRUE(Ran("B.ELF")) << launcher->Errors();
        unlink((apps_ + "/B.ELF.ran").c_str());
    }
    EXPECT_EQ(launcher->Errors(), "");

    // KIVO_SCALE goes before both, also when they change.
    kill(launcher->pid(), SIGTERM);
    EXPECT_EQ(launcher->Wait(5000).exitStatus, 0);
    ASSERT_TRUE(client_->WaitForNoWindow(kTitle, 5000));
    window = StartLauncher(launcher, {"KIVO_SCALE=1"});
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(Xrdb("-merge", "Xft.dpi: 192\n"));
    client_->ServeDpiSetting(192 * 1024);
    // A change that must not come cannot be waited for, so the launcher gets a fixed time to react
    // wrongly to the two requests for scale 2.
    usleep(300000);
    EXPECT_EQ(client_->Box(window).width, OuterWidth());
}

TEST_F(LauncherScaleTest, TheWindowFollowsARealSettingsDaemon)
{
    std::string daemon = XServer::FindOnPath("xsettingsd");
    if (daemon.empty()) {
        GTEST_SKIP() << "xsettingsd not found: skipped";
    }
    AddProgram("A.EX2");
    LoadResources("");
    std::unique_ptr<ChildProcess> launcher;
    unsigned long window = StartLauncher(launcher);
    ASSERT_NE(window, 0u);
    // Xft/DPI is in 1024ths: 196608 is 192 * 1024, scale 2, and the 98304 written later is 96 *
    // 1024, scale 1. The daemon starts after the launcher, which must therefore notice a manager
    // that appears while it runs.
    std::string config = root_.dir().WriteFile("xsettingsd.conf", "Xft/DPI 196608\n");
    ChildProcess settings({daemon, "-c", config}, {"DISPLAY=" + server_.Name()}, ChildStreams{ChildOutput::Discarded, "", ""});
    ASSERT_TRUE(settings.started()) << settings.failure();
    EXPECT_TRUE(WaitUntil([&] { return client_->Box(window).width == 2 * OuterWidth(); })) << launcher->Errors();
    // It reads its file again on a hang-up.
    root_.dir().WriteFile("xsettingsd.conf", "Xft/DPI 98304\n");
    // The file has to be rewritten before the signal, or the daemon would read the old value
    // again.
    settings.Signal(SIGHUP);
    EXPECT_TRUE(WaitUntil([&] { return client_->Box(window).width == OuterWidth(); })) << launcher->Errors();
    WindowBox box = client_->Box(window);
    EXPECT_EQ(box.x + box.width, client_->ScreenWidth());
    EXPECT_EQ(box.y, 0);
}

TEST_F(LauncherScaleTest, ADraggedWindowKeepsItsTopRightCornerWhereTheUserLeftItAcrossADpiChange)
{
    if (XServer::FindOnPath("xrdb").empty()) {
        GTEST_SKIP() << "xrdb not found: skipped";
    }
    AddProgram("A.EX2");
    LoadResources("");
    std::unique_ptr<ChildProcess> launcher;
    unsigned long window = StartLauncher(launcher);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(client_->CanFakeInput());
    DragTitleBar(window, -300, 200);
    // The top right corner starts at (2048, 0), so the drag leaves it at (1748, 200).
    int right = client_->ScreenWidth() - 300;
    // Waits for size and place together, since a box read between a resize and a move would have
    // the right width at the wrong x.
    auto standsAs = [&](int width) {
        WaitUntil([&] {
            WindowBox box = client_->Box(window);
            return box.width == width && box.x + box.width == right && box.y == 200;
        });
        return client_->Box(window);
    };
    // Growing puts x at 1748 - 264 = 1484, and shrinking again at 1748 - 132 = 1616.
    for (int scale : {2, 1}) {
        SCOPED_TRACE(scale);
        ASSERT_TRUE(Xrdb("-merge", "Xft.dpi: " + std::to_string(96 * scale) + "\n"));
        WindowBox box = standsAs(scale * OuterWidth());
        EXPECT_EQ(box.width, scale * OuterWidth());
        EXPECT_EQ(box.x + box.width, right);
        EXPECT_EQ(box.y, 200);
    }
}

TEST(LauncherDisplayChoiceTest, ADisplayThatCannotBeHadEndsTheLauncherWithOneLine)
{
    KivoRoot root;
    root.AddProgram("A.EX2", kMarkerScript);
    struct Case {
        std::vector<std::string> environment;
        std::string line;
    };
    const Case cases[] = {
        {{"DISPLAY=:65000", "KIVO_DISPLAY"}, "kivo: cannot open the x11 display \":65000\": no X server answers there\n"},
        {{"DISPLAY", "KIVO_DISPLAY=x11"}, "kivo: KIVO_DISPLAY=x11 but DISPLAY is not set\n"},
        // Nothing falls back to the headless display, which nobody would see.
        {{"DISPLAY", "KIVO_DISPLAY"}, "kivo: no display: set " KIVO_DISPLAY_VARIABLES ", or KIVO_DISPLAY=headless\n"},
    };
    for (const Case& c : cases) {
        // A name without a value takes the variable out, so a Wayland session around the test does
        // not give the launcher a display.
        std::vector<std::string> environment = root.Environment({"WAYLAND_DISPLAY"});
        environment.insert(environment.end(), c.environment.begin(), c.environment.end());
        // The first run leaves nothing behind that would refuse the second as a copy of itself.
        for (int run = 0; run < 2; ++run) {
            ChildOutcome outcome = RunProgram({KIVO_LAUNCHER_PATH}, environment, 10000);
            EXPECT_FALSE(outcome.timedOut) << c.line;
            EXPECT_EQ(outcome.exitStatus, 1) << c.line;
            EXPECT_EQ(outcome.output, "") << c.line;
            EXPECT_EQ(outcome.errors, c.line);
        }
    }
}

} // namespace
} // namespace kivo::test
