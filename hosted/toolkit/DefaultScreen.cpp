// The default screen: the display's size in toolkit pixels, behind a handle whose counter the toolkit
// made.
#include <new>

#include "hosted/toolkit/ToolkitSession.h"
#include "platform/Screen.h"

namespace System::Kivo::Forms {

Pointer<Screen> GetDefaultScreen()
{
    Pointer<Screen> handle;
    kivo::ToolkitSession* session = kivo::Session();
    if (session == nullptr) {
        return handle;
    }
    kivo::Display& display = session->DisplayOrExit();
    kivo::ScaleFactor scale = session->Scale();
    auto width = static_cast<int32_t>(scale.ToolkitPixelOf(display.ScreenWidth()));
    auto height = static_cast<int32_t>(scale.ToolkitPixelOf(display.ScreenHeight()));
    auto* screen = new (std::nothrow) Screen(width, height);
    auto* counter = new (std::nothrow) int32_t(1);
    if (screen == nullptr || counter == nullptr) {
        delete screen;
        delete counter;
        return handle;
    }
    // The screen is no share-counted object: the handle owns the counter as well as the screen.
    handle.pointer = screen;
    handle.refCount = counter;
    handle.manage = true;
    return handle;
}

} // namespace System::Kivo::Forms
