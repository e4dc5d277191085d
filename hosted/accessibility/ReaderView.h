// What screen readers were told of the window, so that each change is told once, in the order GTK
// tells it: the focus that went, the window's activation, the focus that came, the presses.
#pragma once

#include <cstdint>
#include <vector>

#include "hosted/accessibility/AccessibleTree.h"
#include "hosted/accessibility/DBusLibrary.h"

namespace kivo {

class ReaderView {
public:
    // Tells what changed since the last time. Without `heard` (the registry does not hold the
    // application, or the window goes) it is as if the window had no keyboard.
    void Update(const DBusLibrary& dbus, DBusConnection* bus, const AccessibleTree& tree, bool heard);
    // As if nothing had been told: a new registry knows nothing.
    void Forget() { *this = ReaderView{}; }

private:
    bool active_ = false;
    int32_t focus_ = -1;
    std::vector<bool> pressed_;
};

} // namespace kivo
