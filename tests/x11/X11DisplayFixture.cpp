// A private Xvfb and the X11 display on it, with helpers to wait for events and pixels.
#include "tests/x11/X11DisplayFixture.h"

#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/Clock.h"

namespace kivo::test {

// Starts a private X server for each test and gives it two connections: the display under test and
// a separate client that looks at the screen from outside. The waiting helpers work against a
// deadline, so a missing event or pixel ends in a result the test can check rather than a hang.
// Events are taken from the display as they are read, so the order of waits in a test matters.
std::vector<DisplayEvent> Collect(Display& display, int timeoutMs)
{
    std::vector<DisplayEvent> events;
    long long deadline = NowMs() + timeoutMs;
    DisplayEvent event;
    for (long long left = timeoutMs; left > 0; left = deadline - NowMs()) {
        // A false return does not end the loop, so collecting lasts the whole timeout even when
        // events stop early.
        if (display.WaitEvent(event, static_cast<int32_t>(left))) {
            events.push_back(event);
        }
    }
    return events;
}

// Events of other kinds that arrive first are discarded, so a later wait can't find them.
std::optional<DisplayEvent> WaitFor(Display& display, DisplayEvent::Kind kind, int timeoutMs)
{
    long long deadline = NowMs() + timeoutMs;
    DisplayEvent event;
    for (long long left = timeoutMs; left > 0; left = deadline - NowMs()) {
        if (display.WaitEvent(event, static_cast<int32_t>(left)) && event.kind == kind) {
            return event;
        }
    }
    return std::nullopt;
}

// Returns the last pixel read even if it never matched, so the caller's comparison can show the
// actual colour.
uint32_t PixelOnceItIs(XClient& client, int x, int y, uint32_t expected, int timeoutMs)
{
    long long deadline = NowMs() + timeoutMs;
    uint32_t pixel = client.ScreenPixel(x, y);
    while (pixel != expected && NowMs() < deadline) {
        usleep(2000);
        pixel = client.ScreenPixel(x, y);
    }
    return pixel;
}

std::set<int> OpenDescriptors()
{
    std::set<int> open;
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr) {
        return open;
    }
    while (dirent* entry = readdir(folder)) {
        // Skips "." and "..", which atoi would turn into descriptor 0, and the descriptor of this
        // scan itself, which is closed before returning.
        if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != dirfd(folder)) {
            open.insert(std::atoi(entry->d_name));
        }
    }
    closedir(folder);
    return open;
}

std::unique_ptr<Display> OpenX11(const std::string& name, EventWait& wait)
{
    std::string reason;
    std::unique_ptr<Display> display = OpenX11Display(name.c_str(), reason, wait);
    // A failure is recorded but does not stop the test, so callers must still check for null.
    EXPECT_NE(display, nullptr) << reason;
    return display;
}

void X11DisplayTest::SetUp()
{
    if (XServer::FindOnPath("Xvfb").empty()) {
        GTEST_SKIP() << "Xvfb not found: X11 tests skipped";
    }
    ASSERT_TRUE(server_.Start()) << server_.Error();
    display_ = OpenX11(server_.Name(), wait_);
    ASSERT_NE(display_, nullptr);
    client_ = std::make_unique<XClient>(server_.Name());
    ASSERT_TRUE(client_->Connected());
}

std::unique_ptr<DisplayWindow> X11DisplayTest::OpenShown(Rect bounds, const char* title, double opacity)
{
    WindowSpec request;
    request.bounds = bounds;
    request.title = title;
    request.opacity = opacity;
    std::unique_ptr<DisplayWindow> window = display_->OpenWindow(request);
    EXPECT_NE(window, nullptr);
    // Waiting for the first Expose also discards the events before it, so the test starts with the
    // window ready to draw.
    EXPECT_TRUE(WaitFor(*display_, DisplayEvent::Kind::Expose).has_value());
    return window;
}

} // namespace kivo::test
