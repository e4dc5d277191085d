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
    int32_t scale = session->Scale();
    auto* screen = new (std::nothrow) Screen(display.ScreenWidth() / scale, display.ScreenHeight() / scale);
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
