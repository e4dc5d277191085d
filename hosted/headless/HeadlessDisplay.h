// The display without a window system: a virtual screen with a plain desktop behind the windows.
#pragma once

#include <cstdint>
#include <memory>

#include "hosted/display/Display.h"
#include "hosted/display/EventWait.h"
#include "hosted/render/Canvas.h"

namespace kivo {

// The screen's size in device pixels comes from KIVO_SCREEN ("WxH", 1024x768 when unset). Its waits go
// through `wait`, which outlives it.
std::unique_ptr<Display> OpenHeadlessDisplay(EventWait& wait);

struct ScreenSize {
    int32_t width = 0;
    int32_t height = 0;
};

// A screen of the given size, for tests.
std::unique_ptr<Display> OpenHeadlessDisplay(ScreenSize size, EventWait& wait);

// What a KIVO_SCREEN value asks for; 1024x768 when it is null or not "WxH" with both from 1 to 16384.
ScreenSize ParseScreenSize(const char* value);

// The screen as it looks now: the desktop with every window over it at its opacity. Null when
// `display` is not the headless one. The canvas stays the display's and changes with the next call.
const Canvas* ComposeHeadlessScreen(Display& display);

} // namespace kivo
