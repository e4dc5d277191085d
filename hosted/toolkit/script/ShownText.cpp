// Bytes of an event script as its error lines show them: escaped as the dump escapes text, so that no
// control byte reaches a terminal and none is cut.
#include "hosted/toolkit/script/ShownText.h"

#include <cstdint>
#include <cstdio>

namespace kivo {
namespace {

// The length of the UTF-8 sequence at `at` for a character from U+00A0 up, or 0 when there is none:
// a stray or missing continuation, an overlong form, a surrogate, past U+10FFFF, or a C1 control.
size_t PrintableSequence(std::string_view bytes, size_t at)
{
    auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    uint8_t lead = byte(at);
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || at + length > bytes.size()) {
        return 0;
    }
    uint32_t code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    constexpr uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    bool valid = code >= smallest[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    return valid && code >= 0xA0 ? length : 0;
}

} // namespace

std::string ShownText(std::string_view bytes)
{
    std::string shown;
    shown.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        auto byte = static_cast<uint8_t>(bytes[i]);
        if (byte == '"' || byte == '\\') {
            shown += '\\';
            shown += static_cast<char>(byte);
            ++i;
        } else if (byte >= 0x20 && byte < 0x7F) {
            shown += static_cast<char>(byte);
            ++i;
        } else if (size_t length = byte >= 0x80 ? PrintableSequence(bytes, i) : 0; length > 0) {
            shown.append(bytes, i, length);
            i += length;
        } else {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(byte));
            shown += escaped;
            ++i;
        }
    }
    return shown;
}

} // namespace kivo
