// A build without libdbus's headers has no accessibility bus: every step does nothing.
#include "hosted/accessibility/AccessibilityBridge.h"

namespace kivo {

void AccessibleWindowShown(AccessibleTree&, EventWait&) {}
void AccessibleWindowChanged() {}
bool AccessibleKeyTaken(bool, const KeyDetail&)
{
    return false;
}
void AccessibleWindowHidden() {}

} // namespace kivo
