// A build without XCB's RandR knows no RandR monitors and hears of no changes.
#include "hosted/x11/X11Monitors.h"

namespace kivo {

void AskForRandr(::Display*) {}

void StartRandr(X11Connection& connection, std::vector<Monitor>&)
{
    connection.randrEventBase = -1;
    connection.randrMonitors = false;
}

bool ListRandrMonitors(const X11Connection&, std::vector<Monitor>&)
{
    return false;
}

bool TakeRandrChange(int, const XEvent&)
{
    return false;
}

} // namespace kivo
