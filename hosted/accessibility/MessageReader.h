// Reads the arguments of a message from the bus, each checked against the type it must have: a
// message of other types reads as false, never as a value.
#pragma once

#include <cstdint>
#include <string>

#include "hosted/accessibility/DBusLibrary.h"

namespace kivo {

class MessageReader {
public:
    MessageReader(const DBusLibrary& dbus, DBusMessage* message);
    // Empty, for Enter to fill.
    explicit MessageReader(const DBusLibrary& dbus)
        : dbus_(dbus)
    {
    }

    bool Int32(int32_t& out);
    bool UInt32(uint32_t& out);
    bool Bool(bool& out);
    // A string or an object path.
    bool String(std::string& out);
    // Steps into the array, struct, variant or dict entry here; false when there is none of that type.
    bool Enter(int type, MessageReader& inside);
    bool AtEnd() const { return !has_; }

private:
    bool Take(int type, void* out);

    const DBusLibrary& dbus_;
    DBusMessageIter iter_{};
    bool has_ = false;
};

} // namespace kivo
