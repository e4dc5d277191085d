// How the display choice opens the X11 display (KIVO_DISPLAY=x11, or DISPLAY set).
#include "hosted/display/DisplayRow.h"
#include "hosted/x11/X11Display.h"

namespace kivo {

DisplayOpening OpenX11Row(const char* named, bool, EventWait& wait)
{
    DisplayOpening opening;
    opening.display = OpenX11Display(named, opening.reason, wait);
    return opening;
}

} // namespace kivo
