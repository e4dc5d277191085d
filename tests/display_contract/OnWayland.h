// The launcher on a private headless sway, with real input through its virtual pointer.
#pragma once

#include <memory>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/wayland/LauncherWaylandFixture.h"

namespace kivo::test {

class OnWayland : public LauncherWaylandFixture {
public:
    // A layer surface gets no close request: the compositor takes one away only with its output.
    static constexpr bool kAsksToClose = false;

protected:
    void Add(const std::string& relative);
    // Starts the launcher and waits until the compositor shows its window; false when it never does.
    bool Start(std::unique_ptr<ChildProcess>& launcher);
    int ShownHeight();
    ChildOutcome RunSecondCopy();
    void ExpectNoWindowFrom(const ChildOutcome& second);
};

} // namespace kivo::test
