// The headless display's row in the toolkit's choice: used only when KIVO_DISPLAY=headless asks for it.
#include "hosted/headless/HeadlessDisplay.h"
#include "hosted/toolkit/DisplayChoice.h"

namespace kivo {

namespace {

std::unique_ptr<Display> OpenFromEnvironment(const char*, std::string& reason)
{
    std::unique_ptr<Display> display = OpenHeadlessDisplay();
    if (display == nullptr) {
        reason = "out of memory";
    }
    return display;
}

} // namespace

const DisplayRow kHeadlessDisplayRow{"headless", nullptr, OpenFromEnvironment};

} // namespace kivo
