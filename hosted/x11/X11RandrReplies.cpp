// RandR's GetMonitors reply: each monitor's fixed part followed by its outputs.
#include <xcb/randr.h>

#include <algorithm>
#include <cstddef>

#include "hosted/x11/X11MonitorReplies.h"
#include "hosted/x11/XcbRequest.h"

namespace kivo {

bool ReadRandrMonitors(const void* reply, std::vector<Monitor>& monitors)
{
    const auto& header = *static_cast<const xcb_randr_get_monitors_reply_t*>(reply);
    const auto* at = reinterpret_cast<const uint8_t*>(&header + 1);
    const uint8_t* end = ReplyEnd(reply);
    for (uint32_t i = 0; i < header.nMonitors; ++i) {
        if (end - at < static_cast<ptrdiff_t>(sizeof(xcb_randr_monitor_info_t))) {
            return false;
        }
        const auto& info = *reinterpret_cast<const xcb_randr_monitor_info_t*>(at);
        if (info.width > 0 && info.height > 0) {
            monitors.push_back(Monitor{Rect{info.x, info.y, info.width, info.height}, info.primary != 0});
        }
        // Outputs claimed past the reply's end leave no room for a next monitor.
        size_t step = sizeof info + size_t{info.nOutput} * sizeof(xcb_randr_output_t);
        at += std::min(step, static_cast<size_t>(end - at));
    }
    return true;
}

} // namespace kivo
