// The first screen Xinerama tells of, through XCB: whether it is active and its screens are asked for
// together.
#include "hosted/x11/X11Monitors.h"

#include <X11/Xlib-xcb.h>
#include <xcb/xinerama.h>

#include <cstdlib>

namespace kivo {

bool FirstXineramaScreen(::Display* display, Rect& screen)
{
    xcb_connection_t* xcb = XGetXCBConnection(display);
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(xcb, &xcb_xinerama_id);
    if (extension == nullptr || !extension->present) {
        return false;
    }
    auto activeCookie = xcb_xinerama_is_active(xcb);
    auto screensCookie = xcb_xinerama_query_screens(xcb);
    xcb_xinerama_is_active_reply_t* active = xcb_xinerama_is_active_reply(xcb, activeCookie, nullptr);
    xcb_xinerama_query_screens_reply_t* screens = xcb_xinerama_query_screens_reply(xcb, screensCookie, nullptr);
    bool found = active != nullptr && active->state != 0 && screens != nullptr && xcb_xinerama_query_screens_screen_info_length(screens) > 0;
    if (found) {
        const xcb_xinerama_screen_info_t& first = *xcb_xinerama_query_screens_screen_info(screens);
        screen = Rect{first.x_org, first.y_org, first.width, first.height};
    }
    std::free(active);
    std::free(screens);
    return found;
}

} // namespace kivo
