// The launcher on a private Xvfb, with real input through XTest.
#include "tests/display_contract/OnX11.h"

namespace kivo::test {

void OnX11::Add(const std::string& relative)
{
    root_.AddProgram(relative, kCountingScript);
}

bool OnX11::Start(std::unique_ptr<ChildProcess>& launcher)
{
    // The window of a copy before goes with its connection, a moment after the process.
    if (!client_->WaitForNoWindow(kTitle, 5000)) {
        ADD_FAILURE() << "the window of the copy before stays";
        return false;
    }
    window_ = StartLauncher(launcher);
    return window_ != 0;
}

void OnX11::ClickAt(int x, int y)
{
    ASSERT_TRUE(client_->CanFakeInput());
    client_->Click(x, y);
}

int OnX11::ShownHeight()
{
    return client_->Box(window_).height;
}

ChildOutcome OnX11::RunSecondCopy()
{
    return RunProgram({KIVO_LAUNCHER_PATH}, Environment(), 10000);
}

void OnX11::ExpectNoWindowFrom(const ChildOutcome&)
{
    EXPECT_EQ(client_->MappedWindowsNamed(kTitle).size(), 1u);
}

void OnX11::AskToClose()
{
    client_->SendDeleteWindow(window_);
}

} // namespace kivo::test
