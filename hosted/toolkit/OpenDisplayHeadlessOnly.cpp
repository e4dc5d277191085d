// Picks the display when no X11 one is built: always the headless one, unless X11 is asked for.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hosted/headless/HeadlessDisplay.h"
#include "hosted/toolkit/Display.h"

namespace kivo {

std::unique_ptr<Display> OpenDisplay()
{
    const char* wanted = std::getenv("KIVO_DISPLAY");
    if (wanted != nullptr && std::strcmp(wanted, "x11") == 0) {
        fprintf(stderr, "kivo: KIVO_DISPLAY=x11 but this build has no X11 display\n");
        return nullptr;
    }
    return OpenHeadlessDisplay();
}

} // namespace kivo
