// The X11 display's row in the toolkit's choice: KIVO_DISPLAY=x11, or DISPLAY set.
#include "hosted/display/DisplayRow.h"
#include "hosted/x11/X11Display.h"

namespace kivo {

namespace {

DisplayOpening OpenNamed(const char* named, bool)
{
    DisplayOpening opening;
    opening.display = OpenX11Display(named, opening.reason);
    return opening;
}

} // namespace

const DisplayRow kX11DisplayRow{"x11", "DISPLAY", OpenNamed};

} // namespace kivo
