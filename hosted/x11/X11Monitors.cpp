// Which part of the X screen is the toolkit's screen: the primary monitor, found as the server allows.
#include "hosted/x11/X11Monitors.h"

namespace kivo {

int PickMonitor(const std::vector<Monitor>& monitors)
{
    for (size_t i = 0; i < monitors.size(); ++i) {
        if (monitors[i].primary) {
            return static_cast<int>(i);
        }
    }
    for (size_t i = 0; i < monitors.size(); ++i) {
        if (monitors[i].bounds.Contains(0, 0)) {
            return static_cast<int>(i);
        }
    }
    return monitors.empty() ? -1 : 0;
}

Rect MonitorAmong(::Display* display, int screen, const std::vector<Monitor>& monitors)
{
    int picked = PickMonitor(monitors);
    if (picked >= 0) {
        return monitors[static_cast<size_t>(picked)].bounds;
    }
    Rect first;
    if (FirstXineramaScreen(display, first) && !first.Empty()) {
        return first;
    }
    return Rect{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
}

Rect ChooseMonitor(const X11Connection& connection)
{
    std::vector<Monitor> monitors;
    ListRandrMonitors(connection, monitors);
    return MonitorAmong(connection.display, connection.screen, monitors);
}

} // namespace kivo
