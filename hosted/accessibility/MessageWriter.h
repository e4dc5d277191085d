// Appends D-Bus values to a message; a failed append (memory) is remembered, so that the caller
// checks once at the end and sends nothing half-written.
#pragma once

#include <cstdint>
#include <string>

#include "hosted/accessibility/DBusLibrary.h"

namespace kivo {

class MessageWriter {
public:
    MessageWriter(const DBusLibrary& dbus, DBusMessage* message);

    void String(const std::string& text);
    void Path(const char* path);
    void Int32(int32_t value);
    void UInt32(uint32_t value);
    void Int16(int16_t value);
    void Bool(bool value);
    void Double(double value);
    // The (so) pair AT-SPI names an object with.
    void Reference(const char* busName, const char* path);

    // A child writer for the inside of an array, struct, variant or dict entry; Close ends it.
    MessageWriter Open(int type, const char* signature);
    void Close(MessageWriter& child);

    bool Ok() const { return ok_; }

private:
    MessageWriter(const DBusLibrary& dbus, bool ok)
        : dbus_(dbus)
        , ok_(ok)
    {
    }
    void Basic(int type, const void* value);

    const DBusLibrary& dbus_;
    DBusMessageIter iter_{};
    bool ok_ = true;
    bool parentOk_ = true;
};

// `text` as valid UTF-8 without NUL, as the bus demands: each bad byte becomes U+FFFD.
std::string BusText(const std::string& text);

} // namespace kivo
