// Sanitized builds only: the leak checker's built-in suppressions for the ring that keeps a form alive.
#include <sanitizer/lsan_interface.h>

// A program's form, its buttons, their click lists and the handlers that hold the form again keep each
// other alive until the process ends, by design. The programs name where they make that ring, so that
// the check at the end reports every other leak and no one has to set LSAN_OPTIONS.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:RunWindowStage\n"
           "leak:DemoWindow::Run\n";
}

// A clean end says nothing, not even which suppressions were used.
extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
