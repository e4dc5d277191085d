// Xinerama's QueryScreens reply: the screens' rectangles after the header.
#include <xcb/xinerama.h>

#include "hosted/x11/X11MonitorReplies.h"
#include "hosted/x11/XcbRequest.h"

namespace kivo {

// Takes the first screen's rectangle from the reply, leaving `screen` untouched when the reply
// lists none or ends too early: one 8-byte entry after the 32-byte header needs a length field of
// at least 2.
bool ReadFirstXineramaScreen(const void* reply, Rect& screen)
{
    const auto& header = *static_cast<const xcb_xinerama_query_screens_reply_t*>(reply);
    const auto* first = reinterpret_cast<const xcb_xinerama_screen_info_t*>(&header + 1);
    if (header.number == 0 || ReplyEnd(reply) < reinterpret_cast<const uint8_t*>(first + 1)) {
        return false;
    }
    screen = Rect{first->x_org, first->y_org, first->width, first->height};
    return true;
}

} // namespace kivo
