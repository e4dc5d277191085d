// The display without a window system: a virtual screen with a plain desktop behind the windows.
#pragma once

#include <memory>

#include "hosted/toolkit/Display.h"

namespace kivo {

// The screen's size comes from KIVO_SCREEN ("WxH", 1024x768 when unset).
std::unique_ptr<Display> OpenHeadlessDisplay();

} // namespace kivo
