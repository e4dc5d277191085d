// Which part of the X screen is the toolkit's screen: the primary monitor, found as the server allows.
#include "hosted/x11/X11Monitors.h"

#include <algorithm>
#include <cstdint>

namespace kivo {

// Settles which rectangle of the root window counts as the toolkit's screen, and moves window
// frames onto a monitor. ReadMonitorsAgain lists RandR's monitors, has MonitorAmong choose one,
// and stores the choice and the list in the connection. The choice must be stored before
// KeepMonitors runs, which falls back on it when the list is empty. KeepOnAMonitor works only on
// the rectangles it is given.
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

void ReadMonitorsAgain(X11Connection& connection)
{
    std::vector<Monitor> monitors;
    ListRandrMonitors(connection, monitors);
    connection.monitor = MonitorAmong(connection.display, connection.screen, monitors);
    KeepMonitors(connection, monitors);
}

void KeepMonitors(X11Connection& connection, const std::vector<Monitor>& monitors)
{
    connection.monitors.clear();
    for (const Monitor& monitor : monitors) {
        connection.monitors.push_back(monitor.bounds);
    }
    if (connection.monitors.empty()) {
        connection.monitors.push_back(connection.monitor);
    }
}

Rect KeepOnAMonitor(Rect frame, const std::vector<Rect>& monitors, Rect primary)
{
    Rect target = primary;
    int64_t most = 0;
    for (const Rect& monitor : monitors) {
        Rect common = monitor.Intersect(frame);
        int64_t area = common.Empty() ? 0 : int64_t{common.width} * common.height;
        // Strictly greater, so the earlier of two equal overlaps wins, and a frame that touches no
        // monitor stays with the primary.
        if (area > most) {
            most = area;
            target = monitor;
        }
    }
    int64_t right = int64_t{frame.x} + frame.width;
    int64_t targetRight = int64_t{target.x} + target.width;
    // The inner minimum keeps the left edge on the monitor, unless the frame is wider. On a
    // monitor from 0 to 1920, a 400 wide frame at 1800 gets right 1920 and x 1520; at -100 it gets
    // right 400 and x 0.
    right = std::max(std::min(right, targetRight), std::min(int64_t{target.x} + frame.width, targetRight));
    int64_t top = std::min(int64_t{frame.y}, int64_t{target.y} + target.height - frame.height);
    // Applied after the bottom limit, so a frame taller than the monitor keeps its top visible.
    top = std::max(top, int64_t{target.y});
    return Rect{static_cast<int32_t>(right - frame.width), static_cast<int32_t>(top), frame.width, frame.height};
}

} // namespace kivo
