// The launcher on a private headless sway, with real input through its virtual pointer.
#include "tests/display_contract/OnWayland.h"

#include <unistd.h>

#include "tests/display_contract/DisplayContract.h"
#include "tests/support/Clock.h"

namespace kivo::test {

void OnWayland::Add(const std::string& relative)
{
    root_.AddProgram(relative, kCountingScript);
}

bool OnWayland::Start(std::unique_ptr<ChildProcess>& launcher)
{
    // The window of a copy before goes with its connection, a moment after the process; until it
    // has, the new one could not be told from it.
    long long deadline = NowMs() + 5000;
    while (RowsShowingTheWindow(Shot(), SwayCompositor::kBackground) != 0) {
        if (NowMs() > deadline) {
            ADD_FAILURE() << "the window of the copy before stays";
            return false;
        }
        usleep(20000);
    }
    return StartLauncher(launcher);
}

int OnWayland::ShownHeight()
{
    return RowsShowingTheWindow(Shot(), SwayCompositor::kBackground);
}

ChildOutcome OnWayland::RunSecondCopy()
{
    // With WAYLAND_DEBUG every message it sent would show on standard error.
    std::vector<std::string> environment = Environment();
    environment.push_back("WAYLAND_DEBUG=1");
    return RunProgram({KIVO_LAUNCHER_PATH}, environment, 10000);
}

void OnWayland::ExpectNoWindowFrom(const ChildOutcome& second)
{
    EXPECT_EQ(second.errors, "") << "the second copy talked to the compositor";
}

} // namespace kivo::test
