// The real launcher on a private headless sway: a Kivo root of counting programs, the launcher
// started on it until its window shows, screenshots and clicks.
#include "tests/wayland/LauncherWaylandFixture.h"

#include <unistd.h>

#include "tests/support/Clock.h"

namespace kivo::test {

// Runs the launcher on a headless compositor and drives it by screenshots and compositor commands.
// SetUp comes first: it starts the compositor, adds the pointer and fills output_, which
// StartLauncher and Shot both write into. A missing compositor skips the test before any of that.
// Clicks are positions on the whole output, so ClickButton works one out from the window geometry
// and hands it to ClickAt.
void LauncherWaylandFixture::SetUp()
{
    std::string missing = SwayCompositor::Missing();
    if (!missing.empty()) {
        GTEST_SKIP() << missing;
    }
    ASSERT_TRUE(sway_.Start()) << sway_.Error();
    ASSERT_TRUE(sway_.AddPointer()) << "the compositor gives no virtual pointer";
    apps_ = root_.apps();
    output_ = root_.dir().MakeDir("output");
}

void LauncherWaylandFixture::AddPrograms(const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        root_.AddProgram(name, kCountingScript);
    }
}

std::vector<std::string> LauncherWaylandFixture::Environment() const
{
    return root_.Environment(sway_.Environment());
}

bool LauncherWaylandFixture::StartLauncher(std::unique_ptr<ChildProcess>& launcher, const std::vector<std::string>& extra)
{
    std::vector<std::string> environment = Environment();
    environment.insert(environment.end(), extra.begin(), extra.end());
    launcher = std::make_unique<ChildProcess>(std::vector<std::string>{KIVO_LAUNCHER_PATH}, environment,
                                              ChildStreams{ChildOutput::Files, output_, ""});
    long long deadline = NowMs() + 10000;
    while (NowMs() < deadline) {
        Picture screen = Shot();
        // An empty picture is a failed screenshot and is simply tried again. The pixel lies one
        // past the left border in the title bar's first row, for a window against the output's
        // right edge; anything but the background colour there counts as shown.
        if (!screen.pixels.empty() && screen.At(screen.width - OuterWidth() + kBorderWidth + 1, kBorderWidth) != SwayCompositor::kBackground) {
            return true;
        }
        usleep(20000);
    }
    ADD_FAILURE() << "no window shows\n" << launcher->Errors();
    return false;
}

Picture LauncherWaylandFixture::Shot()
{
    std::string path = output_ + "/screen.png";
    return sway_.Screenshot(path) ? ReadPicture(path) : Picture{};
}

void LauncherWaylandFixture::ClickAt(int x, int y)
{
    ASSERT_TRUE(sway_.Command("seat - cursor set " + std::to_string(x) + " " + std::to_string(y)));
    ASSERT_TRUE(sway_.Command("seat - cursor press button1"));
    ASSERT_TRUE(sway_.Command("seat - cursor release button1"));
}

void LauncherWaylandFixture::ClickButton(int index)
{
    // The index counts from 0 at the top, and the click lands in the button's middle. It holds for
    // an output 1024 wide.
    ClickAt(1024 - OuterWidth() + kBorderWidth + kButtonWidth / 2,
            kBorderWidth + kTitleBarHeight + kButtonHeight * index + kButtonHeight / 2);
}

} // namespace kivo::test
