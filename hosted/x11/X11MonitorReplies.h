// Readers of the monitor replies the start waits for. A reply is what the server sent: 32 bytes and
// as many words again as its length field says (XCB hands it over so); nothing past that is read.
#pragma once

#include <vector>

#include "hosted/x11/X11Monitors.h"

namespace kivo {

// RandR 1.5's monitors of a GetMonitors reply, those of no size left out; false when the reply ends
// before a monitor it counts.
bool ReadRandrMonitors(const void* reply, std::vector<Monitor>& monitors);

// The first screen of a Xinerama QueryScreens reply; false when it lists none.
bool ReadFirstXineramaScreen(const void* reply, Rect& screen);

} // namespace kivo
