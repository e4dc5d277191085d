// Reads the arguments of a message, each checked against its type.
#include "hosted/accessibility/MessageReader.h"

namespace kivo {

// Walks the arguments of a message with libdbus's iterator, one typed read at a time. The typed
// reads go through Take, which compares the type at the iterator before it copies the value and
// steps on; a mismatch moves nothing and leaves the caller's output as it was. has_ says whether
// an argument is left, and guards each look at the iterator. Enter hands a container's inside to a
// second reader and steps this one past it.
MessageReader::MessageReader(const DBusLibrary& dbus, DBusMessage* message)
    : dbus_(dbus)
{
    has_ = message != nullptr && dbus_.dbus_message_iter_init(message, &iter_);
}

bool MessageReader::Take(int type, void* out)
{
    if (!has_ || dbus_.dbus_message_iter_get_arg_type(&iter_) != type) {
        return false;
    }
    dbus_.dbus_message_iter_get_basic(&iter_, out);
    has_ = dbus_.dbus_message_iter_next(&iter_);
    return true;
}

bool MessageReader::Int32(int32_t& out)
{
    dbus_int32_t value = 0;
    if (!Take(DBUS_TYPE_INT32, &value)) {
        return false;
    }
    out = value;
    return true;
}

bool MessageReader::UInt32(uint32_t& out)
{
    dbus_uint32_t value = 0;
    if (!Take(DBUS_TYPE_UINT32, &value)) {
        return false;
    }
    out = value;
    return true;
}

bool MessageReader::Bool(bool& out)
{
    dbus_bool_t value = FALSE;
    if (!Take(DBUS_TYPE_BOOLEAN, &value)) {
        return false;
    }
    out = value != FALSE;
    return true;
}

bool MessageReader::String(std::string& out)
{
    const char* chars = nullptr;
    int type = has_ ? dbus_.dbus_message_iter_get_arg_type(&iter_) : DBUS_TYPE_INVALID;
    if ((type != DBUS_TYPE_STRING && type != DBUS_TYPE_OBJECT_PATH) || !Take(type, &chars)) {
        return false;
    }
    // The characters belong to the message, so they are copied: out may outlive it.
    out = chars != nullptr ? chars : "";
    return true;
}

bool MessageReader::Enter(int type, MessageReader& inside)
{
    if (!has_ || dbus_.dbus_message_iter_get_arg_type(&iter_) != type) {
        return false;
    }
    dbus_.dbus_message_iter_recurse(&iter_, &inside.iter_);
    // An empty container has no type at its first place, so inside starts out AtEnd.
    inside.has_ = dbus_.dbus_message_iter_get_arg_type(&inside.iter_) != DBUS_TYPE_INVALID;
    has_ = dbus_.dbus_message_iter_next(&iter_);
    return true;
}

} // namespace kivo
