// The launcher on a private Xvfb, with real input through XTest.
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
    void Add(const std::string& relative);
    // Starts the launcher and waits until its window is drawn; false when it never is.
    bool Start(std::unique_ptr<ChildProcess>& launcher);
    void ClickAt(int x, int y);
    int ShownHeight();
    ChildOutcome RunSecondCopy();
    void ExpectNoWindowFrom(const ChildOutcome& second);
    void AskToClose();

private:
    unsigned long window_ = 0;
};

} // namespace kivo::test
