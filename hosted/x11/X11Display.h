// The toolkit's display on an X server, through Xlib.
#pragma once

#include <memory>
#include <string>

#include "hosted/display/Display.h"
#include "hosted/display/EventWait.h"

namespace kivo {

// Connects to the X server `displayName` names; null, with why in `reason`, when it cannot be used.
// The display waits through `wait`, which outlives it.
std::unique_ptr<Display> OpenX11Display(const char* displayName, std::string& reason, EventWait& wait);

} // namespace kivo
