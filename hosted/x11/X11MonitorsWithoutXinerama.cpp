// A build without XCB's Xinerama knows no Xinerama screens.
#include "hosted/x11/X11Monitors.h"

namespace kivo {

bool FirstXineramaScreen(::Display*, Rect&)
{
    return false;
}

} // namespace kivo
