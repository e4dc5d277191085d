// A small window for the demo programs: lines of text shown as buttons, and a Close button.
#pragma once

#include "core/Object.h"
#include "core/Pointer.h"
#include "platform/EventArgs.h"
#include "platform/Form.h"

class DemoWindow : public System::Kivo::Forms::Form {
public:
    // Runs a window titled `title` with one row per line of `lines` (NULL-terminated) and a Close
    // button, placed `slot` steps down and to the right of the screen's middle. Returns 0.
    static int Run(const char* title, const char* const* lines, int slot);

    void close_Click(Pointer<System::Object> sender, Pointer<System::EventArgs> e);
};
