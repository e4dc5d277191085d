// The monitors RandR 1.5 tells of, and RandR's notices that they changed. Through XCB, so that the
// questions go out together and the start waits for their answers once.
#include "hosted/x11/X11Monitors.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlibint.h>
#include <xcb/randr.h>

#include <cstdlib>

namespace kivo {
namespace {

constexpr uint16_t kRotatedSideways = XCB_RANDR_ROTATION_ROTATE_90 | XCB_RANDR_ROTATION_ROTATE_270;

// Xlib drops events of an extension that nobody told it of: these come through as bare notices.
Bool ToNotice(::Display* display, XEvent* event, xEvent* wire)
{
    event->xany.type = wire->u.u.type & 0x7F;
    event->xany.serial = _XSetLastRequestRead(display, reinterpret_cast<xGenericReply*>(wire));
    event->xany.send_event = (wire->u.u.type & 0x80) != 0;
    event->xany.display = display;
    event->xany.window = 0;
    return True;
}

// Xlib's idea of the screen's size follows at once, as the screen's rectangle is read from it. The
// server gives the size as the rotated monitor sees it.
Bool ToScreenChange(::Display* display, XEvent* event, xEvent* wire)
{
    ToNotice(display, event, wire);
    const auto* change = reinterpret_cast<const xcb_randr_screen_change_notify_event_t*>(wire);
    event->xany.window = change->root;
    bool sideways = (change->rotation & kRotatedSideways) != 0;
    for (int i = 0; i < ScreenCount(display); ++i) {
        Screen* screen = ScreenOfDisplay(display, i);
        if (RootWindowOfScreen(screen) == change->root) {
            screen->width = sideways ? change->height : change->width;
            screen->height = sideways ? change->width : change->height;
            screen->mwidth = sideways ? change->mheight : change->mwidth;
            screen->mheight = sideways ? change->mwidth : change->mheight;
        }
    }
    return True;
}

void ReadMonitors(xcb_randr_get_monitors_reply_t& reply, std::vector<Monitor>& monitors)
{
    for (auto each = xcb_randr_get_monitors_monitors_iterator(&reply); each.rem > 0; xcb_randr_monitor_info_next(&each)) {
        const xcb_randr_monitor_info_t& info = *each.data;
        if (info.width > 0 && info.height > 0) {
            monitors.push_back(Monitor{Rect{info.x, info.y, info.width, info.height}, info.primary != 0});
        }
    }
}

bool TakeMonitors(xcb_connection_t* xcb, xcb_randr_get_monitors_cookie_t cookie, std::vector<Monitor>& monitors)
{
    xcb_randr_get_monitors_reply_t* reply = xcb_randr_get_monitors_reply(xcb, cookie, nullptr);
    if (reply == nullptr) {
        return false;
    }
    ReadMonitors(*reply, monitors);
    std::free(reply);
    return true;
}

} // namespace

void AskForRandr(::Display* display)
{
    xcb_prefetch_extension_data(XGetXCBConnection(display), &xcb_randr_id);
}

void StartRandr(X11Connection& connection, std::vector<Monitor>& monitors)
{
    connection.randrEventBase = -1;
    connection.randrMonitors = false;
    xcb_connection_t* xcb = XGetXCBConnection(connection.display);
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(xcb, &xcb_randr_id);
    if (extension == nullptr || !extension->present) {
        return;
    }
    // The monitors are asked for before the version is known: a server without them answers that
    // request with an error, which only says so.
    auto version = xcb_randr_query_version(xcb, 1, 5);
    xcb_randr_select_input(xcb, connection.root,
                           XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                               XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    auto listed = xcb_randr_get_monitors(xcb, connection.root, 1);
    int base = extension->first_event;
    XESetWireToEvent(connection.display, base + XCB_RANDR_SCREEN_CHANGE_NOTIFY, ToScreenChange);
    XESetWireToEvent(connection.display, base + XCB_RANDR_NOTIFY, ToNotice);
    connection.randrEventBase = base;

    xcb_randr_query_version_reply_t* answer = xcb_randr_query_version_reply(xcb, version, nullptr);
    bool hasMonitors = answer != nullptr && (answer->major_version > 1 || (answer->major_version == 1 && answer->minor_version >= 5));
    std::free(answer);
    if (!hasMonitors) {
        xcb_discard_reply(xcb, listed.sequence);
        return;
    }
    connection.randrMonitors = TakeMonitors(xcb, listed, monitors);
}

bool ListRandrMonitors(const X11Connection& connection, std::vector<Monitor>& monitors)
{
    if (!connection.randrMonitors) {
        return false;
    }
    xcb_connection_t* xcb = XGetXCBConnection(connection.display);
    return TakeMonitors(xcb, xcb_randr_get_monitors(xcb, connection.root, 1), monitors);
}

bool TakeRandrChange(int eventBase, const XEvent& event)
{
    return eventBase >= 0 && (event.type == eventBase + XCB_RANDR_SCREEN_CHANGE_NOTIFY || event.type == eventBase + XCB_RANDR_NOTIFY);
}

} // namespace kivo
