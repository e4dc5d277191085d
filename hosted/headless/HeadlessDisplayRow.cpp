// How the display choice opens the headless display, which only KIVO_DISPLAY=headless asks for.
#include "hosted/display/DisplayRow.h"
#include "hosted/headless/HeadlessDisplay.h"

namespace kivo {

DisplayOpening OpenHeadlessRow(const char*, bool, EventWait& wait)
{
    DisplayOpening opening;
    opening.display = OpenHeadlessDisplay(wait);
    if (opening.display == nullptr) {
        opening.reason = "out of memory";
    }
    return opening;
}

} // namespace kivo
