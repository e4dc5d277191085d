// A private Xvfb and the X11 display on it, with helpers to wait for events and pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hosted/x11/X11Display.h"
#include "tests/support/Clock.h"
#include "tests/x11/XClient.h"
#include "tests/x11/XServer.h"

namespace kivo::test {

// The X11 display on the server of that name, waiting through `wait`; null (and a failed expectation)
// when it cannot be had.
std::unique_ptr<Display> OpenX11(const std::string& name, EventWait& wait);
// Every event that comes within timeoutMs.
std::vector<DisplayEvent> Collect(Display& display, int timeoutMs);
// The first event of `kind` within timeoutMs; those before it are dropped.
std::optional<DisplayEvent> WaitFor(Display& display, DisplayEvent::Kind kind, int timeoutMs = 5000);
// The pixel once it has that value, or what it holds when time runs out: the server takes the
// display's requests and the test's on different connections.
uint32_t PixelOnceItIs(XClient& client, int x, int y, uint32_t expected, int timeoutMs = 2000);
// Open descriptors, leaving out the one that reads the list.
std::set<int> OpenDescriptors();

class X11DisplayTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Opens a window and waits until the server has drawn it once (its first exposure).
    std::unique_ptr<DisplayWindow> OpenShown(Rect bounds, const char* title = "Kivo Test", double opacity = 1.0);

    XServer server_;
    EventWait wait_;
    std::unique_ptr<Display> display_;
    std::unique_ptr<XClient> client_;
};

} // namespace kivo::test
