// The toolkit's display on an X server, through Xlib.
#pragma once

#include <memory>

#include "hosted/toolkit/Display.h"

namespace kivo {

// Connects to the X server `displayName` names; null when it cannot be reached.
std::unique_ptr<Display> OpenX11Display(const char* displayName);

} // namespace kivo
