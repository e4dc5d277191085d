// A build without libXrandr knows no RandR monitors.
#include "hosted/x11/X11Monitors.h"

namespace kivo {

bool ListRandrMonitors(::Display*, ::Window, std::vector<Monitor>&)
{
    return false;
}

} // namespace kivo
