// The default screen: no share-counted object, so its handle carries a counter of its own.
#pragma once

#include <cstdint>

#include "core/Pointer.h"

namespace System::Kivo::Forms {

class Screen {
public:
    Screen(int32_t width, int32_t height) : width(width), height(height) {}
    virtual ~Screen() = default;

    int32_t width;
    int32_t height;
};

// A handle whose counter the toolkit allocated (manage true).
Pointer<Screen> GetDefaultScreen();

} // namespace System::Kivo::Forms
