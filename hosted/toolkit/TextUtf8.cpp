// Character codes to host UTF-8 text, for window titles and the tree dump.
#include "hosted/toolkit/TextUtf8.h"

namespace kivo {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// Surrogates, 0xD800 to 0xDFFF, are excluded because UTF-8 has no valid form for them.
bool IsScalarValue(uint32_t code)
{
    return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

} // namespace

void AppendUtf8(std::string& out, const uint32_t* codes, int32_t count)
{
    // A zero or negative count appends nothing, and what `out` already holds stays.
    for (int32_t i = 0; i < count; ++i) {
        // Replaced before the length is chosen, so a bad code takes the three-byte branch as EF BF
        // BD, and the last branch's lead byte never exceeds F4.
        uint32_t code = IsScalarValue(codes[i]) ? codes[i] : kReplacement;
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            // For example, 0x20AC splits into 2, 0x02 and 0x2C, giving E2 82 AC.
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
}

std::string ToUtf8(const System::String& text)
{
    std::string out;
    // A null pointer gives an empty string, whatever the length says.
    if (text.pointer != nullptr) {
        AppendUtf8(out, text.pointer, text.length);
    }
    return out;
}

} // namespace kivo
