// Watches the root's substructure: MapNotify comes for every window, override-redirect or not.
#include "bench/x11/MapWatcher.h"

#include "bench/support/Timing.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <time.h>

namespace kivo::bench {

namespace {

// Takes the next event, waiting at most until the deadline; false when none came.
bool NextEvent(Display* display, XEvent& event, double deadlineMs)
{
    while (XPending(display) == 0) {
        double left = deadlineMs - NowMs();
        if (left <= 0) {
            return false;
        }
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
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
        XSync(display_, False);
    }
}

MapWatcher::~MapWatcher()
{
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
}

void MapWatcher::Forget()
{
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
        if (event.type == MapNotify) {
            double at = NowMs();
            mapped_ = event.xmap.window;
            return at;
        }
    }
    return -1;
}

bool MapWatcher::WaitForDestroy(double deadlineMs)
{
    XEvent event;
    while (NextEvent(display_, event, deadlineMs)) {
        if (event.type == DestroyNotify && event.xdestroywindow.window == mapped_) {
            return true;
        }
    }
    return false;
}

} // namespace kivo::bench
