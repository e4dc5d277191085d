// The real launcher on a private X server: a Kivo root of marker programs, the launcher started on
// it, and where its window and buttons are in device pixels.
#include "tests/x11/LauncherFixture.h"

#include <unistd.h>

#include "hosted/toolkit/FrameMetrics.h"
#include "tests/support/Clock.h"

namespace kivo::test {

bool LauncherFixture::StartXvfb(const char* screen)
{
    if (XServer::FindOnPath("Xvfb").empty()) {
        ADD_FAILURE() << "Xvfb not found";
        return false;
    }
    EXPECT_TRUE(server_.Start(screen)) << server_.Error();
    return !server_.Name().empty() && UseServer();
}

bool LauncherFixture::UseServer()
{
    client_ = std::make_unique<XClient>(server_.Name());
    EXPECT_TRUE(client_->Connected());
    apps_ = root_.apps();
    output_ = root_.dir().MakeDir("output");
    return client_->Connected();
}

std::string LauncherFixture::AddProgram(const std::string& name, const std::string& content)
{
    return root_.AddProgram(name, content);
}

std::vector<std::string> LauncherFixture::Environment(const std::vector<std::string>& extra) const
{
    std::vector<std::string> environment = root_.Environment({"DISPLAY=" + server_.Name()});
    environment.insert(environment.end(), extra.begin(), extra.end());
    return environment;
}

unsigned long LauncherFixture::StartLauncher(std::unique_ptr<ChildProcess>& launcher, const std::vector<std::string>& extra)
{
    launcher = std::make_unique<ChildProcess>(std::vector<std::string>{KIVO_LAUNCHER_PATH}, Environment(extra),
                                              ChildStreams{ChildOutput::Files, output_, ""});
    EXPECT_TRUE(launcher->started()) << launcher->failure();
    unsigned long window = client_->WaitForWindow(kTitle, 10000);
    EXPECT_NE(window, 0u) << launcher->Errors();
    if (window != 0) {
        // The screen behind is black; the window is drawn light.
        WindowBox box = client_->Box(window);
        long long deadline = NowMs() + 5000;
        while (client_->ScreenPixel(box.x + box.width / 2, box.y + box.height / 2) == 0 && NowMs() < deadline) {
            usleep(2000);
        }
    }
    return window;
}

void LauncherFixture::ButtonCentre(unsigned long window, int index, int& x, int& y, int scale)
{
    WindowBox box = client_->Box(window);
    x = box.x + (kBorderWidth + kButtonWidth / 2) * scale;
    y = box.y + (kBorderWidth + kTitleBarHeight + kButtonHeight * index + kButtonHeight / 2) * scale;
}

bool LauncherFixture::Xrdb(const char* how, const std::string& resources)
{
    std::string file = root_.dir().WriteFile("resources", resources);
    ChildOutcome outcome = RunProgram({XServer::FindOnPath("xrdb"), "-nocpp", how, file}, {"DISPLAY=" + server_.Name()});
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.errors;
    return outcome.exitStatus == 0;
}

void LauncherFixture::DragTitleBar(unsigned long window, int dx, int dy)
{
    WindowBox box = client_->Box(window);
    int x = box.x + kBorderWidth + 20;
    int y = box.y + kBorderWidth + kTitleBarHeight / 2;
    client_->Press(x, y);
    // A hand holds the button a moment before it moves: a manager that takes the move over from the
    // window's request has taken hold of the pointer by then.
    usleep(200000);
    constexpr int kSteps = 10;
    for (int step = 1; step <= kSteps; ++step) {
        usleep(20000);
        client_->MovePointer(x + dx * step / kSteps, y + dy * step / kSteps);
    }
    usleep(100000);
    client_->Release();
}

bool LauncherFixture::Ran(const std::string& name, int timeoutMs)
{
    return WaitForFile(apps_ + "/" + name + ".ran", timeoutMs);
}

void LauncherXvfbFixture::SetUp()
{
    if (XServer::FindOnPath("Xvfb").empty()) {
        GTEST_SKIP() << "Xvfb not found: X11 tests skipped";
    }
    ASSERT_TRUE(StartXvfb());
}

} // namespace kivo::test
