// The X11 window's identity on a private Xvfb: its class and icon, and the startup it ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/x11/X11DisplayFixture.h"
#include "hosted/x11/XlibSafe.h"
#include "hosted/x11/X11WindowIdentity.h"

namespace kivo::test {
namespace {

// The pieces of the startup notices the root got, joined up to the terminating zero; "" when none
// came within timeoutMs.
std::string StartupMessage(::Display* watcher, int timeoutMs)
{
    Atom begin = XInternAtom(watcher, "_NET_STARTUP_INFO_BEGIN", False);
    Atom more = XInternAtom(watcher, "_NET_STARTUP_INFO", False);
    std::string message;
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        while (XPending(watcher) > 0) {
            XEvent event;
            XNextEvent(watcher, &event);
            if (event.type != ClientMessage || (event.xclient.message_type != begin && event.xclient.message_type != more)) {
                continue;
            }
            message.append(event.xclient.data.b, sizeof event.xclient.data.b);
            if (size_t end = message.find('\0'); end != std::string::npos) {
                return message.substr(0, end);
            }
        }
        usleep(10000);
    }
    return "";
}

// A desktop matches the window to its menu entry by its class and shows its icon; the startup the
// desktop shows for it is named on the window and ended as the window maps.
TEST_F(X11DisplayTest, WindowTellsItsIdentityAndEndsItsStartup)
{
    ::Display* watcher = XOpenDisplay(server_.Name().c_str());
    ASSERT_NE(watcher, nullptr);
    XSelectInput(watcher, DefaultRootWindow(watcher), PropertyChangeMask);
    XSync(watcher, False);
    WindowSpec request;
    request.bounds = Rect{100, 100, 60, 40};
    request.title = "Identity";
    request.appId = "kivo-launcher";
    request.startupId = "menu \"one\"\\two_TIME42";
    std::unique_ptr<DisplayWindow> window = display_->OpenWindow(request);
    ASSERT_NE(window, nullptr);
    unsigned long id = client_->WaitForWindow("Identity", 2000);
    ASSERT_NE(id, 0u);

    // The instance, then the class, each ending in a zero.
    std::string wmClass = client_->Text(id, "WM_CLASS");
    EXPECT_EQ(wmClass.substr(wmClass.find('\0') + 1), std::string("kivo-launcher\0", 14));
    EXPECT_EQ(client_->Text(id, "_NET_STARTUP_ID"), request.startupId);
    // Each size's width and height, then its pixels; a desktop picks the one it needs.
    std::vector<long> icon = client_->Longs(id, "_NET_WM_ICON");
    std::vector<long> sizes;
    size_t at = 0;
    while (at + 2 <= icon.size()) {
        sizes.push_back(icon[at]);
        EXPECT_EQ(icon[at], icon[at + 1]);
        at += 2 + static_cast<size_t>(icon[at] * icon[at + 1]);
    }
    EXPECT_EQ(at, icon.size());
    EXPECT_EQ(sizes, (std::vector<long>{16, 24, 48}));
    EXPECT_EQ(StartupMessage(watcher, 2000), "remove: ID=\"menu \\\"one\\\"\\\\two_TIME42\"");
    XCloseDisplay(watcher);
}

// Without a startup to end, the window says nothing of one.
TEST_F(X11DisplayTest, WindowWithoutAStartupSendsNoNotice)
{
    ::Display* watcher = XOpenDisplay(server_.Name().c_str());
    ASSERT_NE(watcher, nullptr);
    XSelectInput(watcher, DefaultRootWindow(watcher), PropertyChangeMask);
    XSync(watcher, False);
    std::unique_ptr<DisplayWindow> window = OpenShown(Rect{100, 100, 60, 40}, "Plain");
    unsigned long id = client_->WaitForWindow("Plain", 2000);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(client_->Text(id, "_NET_STARTUP_ID"), "");
    EXPECT_EQ(StartupMessage(watcher, 300), "");
    XCloseDisplay(watcher);
}

TEST(StartupRemoveMessageTest, TheIdIsQuotedWithItsQuotesAndBackslashesEscaped)
{
    struct Case {
        const char* id;
        const char* message;
    };
    const Case cases[] = {
        {"plain_TIME1", "remove: ID=\"plain_TIME1\""},
        {"with space", "remove: ID=\"with space\""},
        {"q\"uote", "remove: ID=\"q\\\"uote\""},
        {"back\\slash", "remove: ID=\"back\\\\slash\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StartupRemoveMessage(c.id), c.message) << c.id;
    }
}

} // namespace
} // namespace kivo::test
