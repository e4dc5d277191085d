// The monitors RandR 1.5 tells of, and RandR's notices that they changed. Through XCB, so that the
// questions go out together and the start waits for their answers once.
#include "hosted/x11/X11Monitors.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlibint.h>
#include <xcb/randr.h>

#include <cstdlib>

#include "hosted/x11/X11MonitorReplies.h"
#include "hosted/x11/XcbRequest.h"

namespace kivo {
namespace {

xcb_extension_t randrExtension{"RANDR", 0};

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

unsigned int AskForMonitors(xcb_connection_t* xcb, xcb_window_t root)
{
    xcb_randr_get_monitors_request_t request{};
    request.window = root;
    request.get_active = 1;
    return SendXcbRequest(xcb, randrExtension, XCB_RANDR_GET_MONITORS, true, request);
}

bool TakeMonitors(xcb_connection_t* xcb, unsigned int sequence, std::vector<Monitor>& monitors)
{
    auto* reply = static_cast<xcb_randr_get_monitors_reply_t*>(TakeXcbReply(xcb, sequence));
    if (reply == nullptr) {
        return false;
    }
    bool read = ReadRandrMonitors(reply, monitors);
    std::free(reply);
    return read;
}

} // namespace

void AskForRandr(::Display* display)
{
    xcb_prefetch_extension_data(XGetXCBConnection(display), &randrExtension);
}

void StartRandr(X11Connection& connection, std::vector<Monitor>& monitors)
{
    connection.randrEventBase = -1;
    connection.randrMonitors = false;
    xcb_connection_t* xcb = XGetXCBConnection(connection.display);
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(xcb, &randrExtension);
    if (extension == nullptr || !extension->present) {
        return;
    }
    // The monitors are asked for before the version is known: a server without them answers that
    // request with an error, which only says so.
    xcb_randr_query_version_request_t version{};
    version.major_version = 1;
    version.minor_version = 5;
    unsigned int versionAsked = SendXcbRequest(xcb, randrExtension, XCB_RANDR_QUERY_VERSION, true, version);
    xcb_randr_select_input_request_t watch{};
    watch.window = connection.root;
    watch.enable = XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE;
    SendXcbRequest(xcb, randrExtension, XCB_RANDR_SELECT_INPUT, false, watch);
    unsigned int listed = AskForMonitors(xcb, connection.root);
    int base = extension->first_event;
    XESetWireToEvent(connection.display, base + XCB_RANDR_SCREEN_CHANGE_NOTIFY, ToScreenChange);
    XESetWireToEvent(connection.display, base + XCB_RANDR_NOTIFY, ToNotice);
    connection.randrEventBase = base;

    auto* answer = static_cast<xcb_randr_query_version_reply_t*>(TakeXcbReply(xcb, versionAsked));
    bool hasMonitors = answer != nullptr && (answer->major_version > 1 || (answer->major_version == 1 && answer->minor_version >= 5));
    std::free(answer);
    if (!hasMonitors) {
        xcb_discard_reply(xcb, listed);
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
    return TakeMonitors(xcb, AskForMonitors(xcb, connection.root), monitors);
}

bool TakeRandrChange(int eventBase, const XEvent& event)
{
    return eventBase >= 0 && (event.type == eventBase + XCB_RANDR_SCREEN_CHANGE_NOTIFY || event.type == eventBase + XCB_RANDR_NOTIFY);
}

} // namespace kivo
