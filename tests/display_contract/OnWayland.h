// The launcher on a private headless sway for the contract tests, with real input through its
// virtual pointer.
#pragma once

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/display_contract/DisplayContract.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Clock.h"
#include "tests/wayland/LauncherWaylandFixture.h"

namespace kivo::test {

class OnWayland : public LauncherWaylandFixture {
public:
    // A layer surface gets no close request: the compositor takes one away only with its output.
    static constexpr bool kAsksToClose = false;

protected:
    void Add(const std::string& relative) { root_.AddProgram(relative, kCountingScript); }

    bool Start(std::unique_ptr<ChildProcess>& launcher)
    {
        // The window of a copy before goes with its connection, a moment after the process; until
        // it has, the new one could not be told from it.
        long long deadline = NowMs() + 5000;
        while (ShownHeight() != 0) {
            if (NowMs() > deadline) {
                ADD_FAILURE() << "the window of the copy before stays";
                return false;
            }
            usleep(20000);
        }
        return StartLauncher(launcher);
    }

    int ShownHeight() { return RowsShowingTheWindow(Shot(), SwayCompositor::kBackground); }

    ChildOutcome RunSecondCopy()
    {
        // With WAYLAND_DEBUG every message it sent would show on standard error.
        std::vector<std::string> environment = Environment();
        environment.push_back("WAYLAND_DEBUG=1");
        return RunProgram({KIVO_LAUNCHER_PATH}, environment, 10000);
    }

    void ExpectNoWindowFrom(const ChildOutcome& second)
    {
        EXPECT_EQ(second.errors, "") << "the second copy talked to the compositor";
    }
};

} // namespace kivo::test
