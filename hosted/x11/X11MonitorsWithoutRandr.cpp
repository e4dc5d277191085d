// A build without libXrandr knows no RandR monitors and hears of no changes.
#include "hosted/x11/X11Monitors.h"

namespace kivo {

bool ListRandrMonitors(::Display*, ::Window, std::vector<Monitor>&)
{
    return false;
}

int WatchRandrChanges(::Display*, ::Window)
{
    return -1;
}

bool TakeRandrChange(int, XEvent&)
{
    return false;
}

} // namespace kivo
