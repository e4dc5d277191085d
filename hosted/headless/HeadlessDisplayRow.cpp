// The headless display's row in the toolkit's choice: used only when KIVO_DISPLAY=headless asks for it.
#include "hosted/display/DisplayRow.h"
#include "hosted/headless/HeadlessDisplay.h"

namespace kivo {

namespace {

DisplayOpening OpenAsked(const char*, bool, EventWait& wait)
{
    DisplayOpening opening;
    opening.display = OpenHeadlessDisplay(wait);
    if (opening.display == nullptr) {
        opening.reason = "out of memory";
    }
    return opening;
}

} // namespace

const DisplayRow kHeadlessDisplayRow{"headless", nullptr, OpenAsked};

} // namespace kivo
