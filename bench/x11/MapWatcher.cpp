// Watches the root's substructure: MapNotify comes for every window, override-redirect or not. The
// damage the root reports covers what is drawn in every window on it.
#include "bench/x11/MapWatcher.h"

#include "bench/support/Timing.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <time.h>

namespace kivo::bench {

namespace {

// Takes the next event, waiting at most until the deadline; false when none came.
bool NextEvent(Display* display, XEvent& event, double deadlineMs)
{
    // Events Xlib has already read into its queue no longer make the socket readable, so the queue
    // is asked before each poll; otherwise the wait could sleep past an event already at hand.
    while (XPending(display) == 0) {
        double left = deadlineMs - NowMs();
        if (left <= 0) {
            return false;
        }
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        // The cast cuts the fraction, so one is added: 0.4 ms left polls for 1 ms, not 0, which
        // would spin. Waking early is harmless, as the loop tests queue and deadline again.
        poll(&fd, 1, static_cast<int>(left) + 1);
    }
    XNextEvent(display, &event);
    return true;
}

} // namespace

MapWatcher::MapWatcher(const std::string& displayName)
{
    display_ = XOpenDisplay(displayName.c_str());
    if (display_ != nullptr) {
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        int errorBase = 0;
        if (XDamageQueryExtension(display_, &damageEventBase_, &errorBase)) {
            // Raw rectangles report each drawing as it happens, so the damage never has to be
            // subtracted to get further notices.
            XDamageCreate(display_, DefaultRootWindow(display_), XDamageReportRawRectangles);
        } else {
            damageEventBase_ = -1;
        }
        // Once the server has answered, the selection is in force, and a program started later
        // cannot map its window unseen.
        XSync(display_, False);
    }
}

MapWatcher::~MapWatcher()
{
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
}

// Like the waits, this uses the connection untested: callers ask Connected() first.
void MapWatcher::Forget()
{
    // The round trip brings in the events the server had already sent, so the loop drops those
    // too.
    XSync(display_, False);
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
    }
}

double MapWatcher::WaitForMap(double deadlineMs)
{
    XEvent event;
    while (NextEvent(display_, event, deadlineMs)) {
        // The window's place comes with its creation, so no round trip delays what follows the map.
        if (event.type == CreateNotify) {
            created_ = event.xcreatewindow.window;
            mappedX_ = event.xcreatewindow.x;
            mappedY_ = event.xcreatewindow.y;
            mappedWidth_ = event.xcreatewindow.width;
            mappedHeight_ = event.xcreatewindow.height;
        } else if (event.type == MapNotify) {
            double at = NowMs();
            mapped_ = event.xmap.window;
            if (mapped_ != created_) {
                mappedWidth_ = 0;
                mappedHeight_ = 0;
            }
            return at;
        }
    }
    return -1;
}

double MapWatcher::WaitForPaint(double deadlineMs)
{
    if (damageEventBase_ < 0) {
        return -1;
    }
    XEvent event;
    while (NextEvent(display_, event, deadlineMs)) {
        if (event.type != damageEventBase_ + XDamageNotify) {
            continue;
        }
        const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
        // The areas must overlap, not just touch: for a window at x 100, 200 wide, damage from 290
        // to 310 counts, but damage starting at 300 does not.
        bool inside = damage.area.x < mappedX_ + mappedWidth_ && damage.area.x + damage.area.width > mappedX_ &&
                      damage.area.y < mappedY_ + mappedHeight_ && damage.area.y + damage.area.height > mappedY_;
        if (inside) {
            return NowMs();
        }
    }
    return -1;
}

bool MapWatcher::WaitForDestroy(double deadlineMs)
{
    XEvent event;
    while (NextEvent(display_, event, deadlineMs)) {
        // Other windows may go meanwhile, so the one WaitForMap recorded is matched by its id.
        if (event.type == DestroyNotify && event.xdestroywindow.window == mapped_) {
            return true;
        }
    }
    return false;
}

} // namespace kivo::bench
