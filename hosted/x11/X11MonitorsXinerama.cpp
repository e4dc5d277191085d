// The first screen Xinerama tells of, through XCB: whether it is active and its screens are asked for
// together.
#include "hosted/x11/X11Monitors.h"

#include <X11/Xlib-xcb.h>
#include <xcb/xinerama.h>

#include <cstdlib>

#include "hosted/x11/X11MonitorReplies.h"
#include "hosted/x11/XcbRequest.h"

namespace kivo {
namespace {

// Gets the first Xinerama screen with one wait for two answers. Both requests are sent before
// either reply is taken, and the reply's contents are read by ReadFirstXineramaScreen. The replies
// belong to this code, which frees them on the single way out after the requests.
xcb_extension_t xineramaExtension{"XINERAMA", 0};

} // namespace

bool FirstXineramaScreen(::Display* display, Rect& screen)
{
    xcb_connection_t* xcb = XGetXCBConnection(display);
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(xcb, &xineramaExtension);
    if (extension == nullptr || !extension->present) {
        return false;
    }
    xcb_xinerama_is_active_request_t isActive{};
    unsigned int activeAsked = SendXcbRequest(xcb, xineramaExtension, XCB_XINERAMA_IS_ACTIVE, true, isActive);
    xcb_xinerama_query_screens_request_t queryScreens{};
    unsigned int screensAsked = SendXcbRequest(xcb, xineramaExtension, XCB_XINERAMA_QUERY_SCREENS, true, queryScreens);
    auto* active = static_cast<xcb_xinerama_is_active_reply_t*>(TakeXcbReply(xcb, activeAsked));
    auto* screens = static_cast<xcb_xinerama_query_screens_reply_t*>(TakeXcbReply(xcb, screensAsked));
    // The order of the tests matters: a null reply is never read, and screens listed while
    // Xinerama is inactive do not count.
    bool found = active != nullptr && active->state != 0 && screens != nullptr && ReadFirstXineramaScreen(screens, screen);
    // Either pointer may be null here, which free accepts.
    std::free(active);
    std::free(screens);
    return found;
}

} // namespace kivo
