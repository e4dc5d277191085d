// The X11 display's row in the toolkit's choice: KIVO_DISPLAY=x11, or DISPLAY set.
#include "hosted/display/DisplayRow.h"
#include "hosted/x11/X11Display.h"

namespace kivo {

namespace {

DisplayOpening OpenNamed(const char* named, bool, EventWait& wait)
{
    DisplayOpening opening;
    opening.display = OpenX11Display(named, opening.reason, wait);
    return opening;
}

} // namespace

const DisplayRow kX11DisplayRow{"x11", "DISPLAY", OpenNamed};

} // namespace kivo
