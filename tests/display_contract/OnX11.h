// The launcher on a private Xvfb for the contract tests, with real input through XTest.
#pragma once

#include <memory>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/x11/LauncherFixture.h"

namespace kivo::test {

class OnX11 : public LauncherXvfbFixture {
public:
    // WM_DELETE_WINDOW, as a window manager's close sends it.
    static constexpr bool kAsksToClose = true;

protected:
    void Add(const std::string& relative) { root_.AddProgram(relative, kCountingScript); }

    bool Start(std::unique_ptr<ChildProcess>& launcher)
    {
        // The window of a copy before goes with its connection, a moment after the process.
        if (!client_->WaitForNoWindow(kTitle, 5000)) {
            ADD_FAILURE() << "the window of the copy before stays";
            return false;
        }
        window_ = StartLauncher(launcher);
        return window_ != 0;
    }

    void ClickAt(int x, int y)
    {
        ASSERT_TRUE(client_->CanFakeInput());
        client_->Click(x, y);
    }

    int ShownHeight() { return client_->Box(window_).height; }

    ChildOutcome RunSecondCopy() { return RunProgram({KIVO_LAUNCHER_PATH}, Environment(), 10000); }

    void ExpectNoWindowFrom(const ChildOutcome&) { EXPECT_EQ(client_->MappedWindowsNamed(kTitle).size(), 1u); }

    void AskToClose() { client_->SendDeleteWindow(window_); }

private:
    unsigned long window_ = 0;
};

} // namespace kivo::test
