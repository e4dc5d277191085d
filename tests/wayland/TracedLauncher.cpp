// A launcher on a test's compositor with its Wayland traffic traced.
#include "tests/wayland/TracedLauncher.h"

#include <unistd.h>

#include "tests/support/Clock.h"

namespace kivo::test {

// Starts the launcher with its Wayland calls logged to standard error, then polls that log every
// 20 ms until the first buffer is attached.
std::unique_ptr<ChildProcess> StartTracedLauncher(const std::string& launcher, const KivoRoot& root,
    std::vector<std::string> environment, const std::string& outputDir)
{
    environment.push_back("WAYLAND_DEBUG=client");
    auto process = std::make_unique<ChildProcess>(std::vector<std::string>{launcher}, root.Environment(environment),
        ChildStreams{ChildOutput::Files, outputDir, ""});
    if (process->started()) {
        long long deadline = NowMs() + 10000;
        // Running out of time is not reported: the process is returned all the same, so a caller
        // that needs the window checks for it.
        while (!AttachedABuffer(*process) && NowMs() < deadline) {
            usleep(20000);
        }
    }
    return process;
}

bool AttachedABuffer(const ChildProcess& launcher)
{
    return launcher.Errors().find(".attach(wl_buffer") != std::string::npos;
}

} // namespace kivo::test
