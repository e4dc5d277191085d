// Appends D-Bus values to a message, remembering the first failure.
#include "hosted/accessibility/MessageWriter.h"

namespace kivo {

// Builds a message's arguments with libdbus's append iterator, where one flag, ok_, stands for
// everything written so far. Once it is false the later appends are skipped, so callers write
// straight on and ask Ok at the end. A container is written through a child from Open, and the
// child's failure reaches the parent only in Close, which must therefore follow each Open before
// the parent is used again.
MessageWriter::MessageWriter(const DBusLibrary& dbus, DBusMessage* message)
    : dbus_(dbus)
    , ok_(message != nullptr)
{
    if (ok_) {
        dbus_.dbus_message_iter_init_append(message, &iter_);
    }
}

void MessageWriter::Basic(int type, const void* value)
{
    ok_ = ok_ && dbus_.dbus_message_iter_append_basic(&iter_, type, value);
}

void MessageWriter::String(const std::string& text)
{
    std::string valid = BusText(text);
    // libdbus wants the address of the value, which for a text is the address of the pointer to
    // it; valid must live until the append has copied it.
    const char* chars = valid.c_str();
    Basic(DBUS_TYPE_STRING, &chars);
}

void MessageWriter::Path(const char* path)
{
    Basic(DBUS_TYPE_OBJECT_PATH, &path);
}

void MessageWriter::Int32(int32_t value)
{
    dbus_int32_t v = value;
    Basic(DBUS_TYPE_INT32, &v);
}

void MessageWriter::UInt32(uint32_t value)
{
    dbus_uint32_t v = value;
    Basic(DBUS_TYPE_UINT32, &v);
}

void MessageWriter::Int16(int16_t value)
{
    dbus_int16_t v = value;
    Basic(DBUS_TYPE_INT16, &v);
}

void MessageWriter::Bool(bool value)
{
    dbus_bool_t v = value ? TRUE : FALSE;
    Basic(DBUS_TYPE_BOOLEAN, &v);
}

void MessageWriter::Double(double value)
{
    Basic(DBUS_TYPE_DOUBLE, &value);
}

void MessageWriter::Reference(const char* busName, const char* path)
{
    MessageWriter pair = Open(DBUS_TYPE_STRUCT, nullptr);
    pair.String(busName);
    pair.Path(path);
    Close(pair);
}

MessageWriter MessageWriter::Open(int type, const char* signature)
{
    MessageWriter child(dbus_, ok_);
    child.ok_ = ok_ && dbus_.dbus_message_iter_open_container(&iter_, type, signature, &child.iter_);
    child.parentOk_ = ok_;
    return child;
}

void MessageWriter::Close(MessageWriter& child)
{
    // The parent had failed before Open, so no container was opened and there is nothing to end.
    if (!child.parentOk_) {
        return;
    }
    if (!child.ok_) {
        dbus_.dbus_message_iter_abandon_container_if_open(&iter_, &child.iter_);
        ok_ = false;
        return;
    }
    ok_ = ok_ && dbus_.dbus_message_iter_close_container(&iter_, &child.iter_);
}

std::string BusText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        bool good = length != 0 && lead != 0 && i + length <= text.size();
        // The mask leaves the lead's own bits. E2 82 AC has length 3 and mask 0x0F: 2, then 0x82,
        // then 0x20AC.
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; good && k < length; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            good = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and codes past U+10FFFF are as bad as broken ones.
        static constexpr uint32_t kShortest[5] = {0, 0, 0x80, 0x800, 0x10000};
        good = good && code >= kShortest[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        if (good) {
            out.append(text, i, length);
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so that a good character behind a broken lead survives: C3
            // 41 becomes U+FFFD and "A".
            ++i;
        }
    }
    return out;
}

} // namespace kivo
