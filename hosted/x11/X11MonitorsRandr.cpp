// The monitors RandR 1.5 tells of, and RandR's notices that they changed.
#include "hosted/x11/X11Monitors.h"

#include <X11/extensions/Xrandr.h>

namespace kivo {

bool ListRandrMonitors(::Display* display, ::Window root, std::vector<Monitor>& monitors)
{
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor) ||
        major < 1 || (major == 1 && minor < 5)) {
        return false;
    }
    int count = 0;
    XRRMonitorInfo* found = XRRGetMonitors(display, root, True, &count);
    if (found == nullptr) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const XRRMonitorInfo& info = found[i];
        if (info.width > 0 && info.height > 0) {
            monitors.push_back(Monitor{Rect{info.x, info.y, info.width, info.height}, info.primary != 0});
        }
    }
    XRRFreeMonitors(found);
    return true;
}

int WatchRandrChanges(::Display* display, ::Window root)
{
    int eventBase = 0;
    int errorBase = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase)) {
        return -1;
    }
    XRRSelectInput(display, root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    return eventBase;
}

bool TakeRandrChange(int eventBase, XEvent& event)
{
    if (eventBase < 0 || (event.type != eventBase + RRScreenChangeNotify && event.type != eventBase + RRNotify)) {
        return false;
    }
    XRRUpdateConfiguration(&event);
    return true;
}

} // namespace kivo
