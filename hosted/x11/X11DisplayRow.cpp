// The X11 display's row in the toolkit's choice: KIVO_DISPLAY=x11, or DISPLAY set.
#include "hosted/toolkit/DisplayChoice.h"
#include "hosted/x11/X11Display.h"

namespace kivo {

const DisplayRow kX11DisplayRow{"x11", "DISPLAY", OpenX11Display};

} // namespace kivo
