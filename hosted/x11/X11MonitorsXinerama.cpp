// The first screen Xinerama tells of.
#include "hosted/x11/X11Monitors.h"

#include <X11/extensions/Xinerama.h>

namespace kivo {

bool FirstXineramaScreen(::Display* display, Rect& screen)
{
    int eventBase = 0;
    int errorBase = 0;
    if (!XineramaQueryExtension(display, &eventBase, &errorBase) || !XineramaIsActive(display)) {
        return false;
    }
    int count = 0;
    XineramaScreenInfo* screens = XineramaQueryScreens(display, &count);
    if (screens == nullptr) {
        return false;
    }
    bool found = count > 0;
    if (found) {
        screen = Rect{screens[0].x_org, screens[0].y_org, screens[0].width, screens[0].height};
    }
    XFree(screens);
    return found;
}

} // namespace kivo
