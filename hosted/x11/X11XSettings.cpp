// XSETTINGS: a byte order, a serial, a count, then each setting's type, name, serial and value.
#include "hosted/x11/X11XSettings.h"

#include <cstring>

namespace kivo {
namespace {

// Looks up one integer setting by name in a block of bytes, reading from front to back without
// copying. ReadXSettingsInteger takes the byte order first and hands it to SettingsReader, since
// the multi-byte numbers after it depend on that. Each read checks what is left before the
// position moves on, and a failed read ends the search. The caller's value is written only on
// success.
enum : uint8_t { kInteger = 0, kText = 1, kColour = 2 };

// The settings in the byte order their first byte names.
class SettingsReader {
public:
    SettingsReader(const uint8_t* data, size_t size) : at_(data), end_(data + size) {}

    bool Skip(size_t count)
    {
        // Comparing with the bytes left, rather than moving the pointer first, keeps a huge count
        // from pushing it past the end.
        if (static_cast<size_t>(end_ - at_) < count) {
            return false;
        }
        at_ += count;
        return true;
    }
    // A stretch of `count` bytes and the padding to the next multiple of four after it.
    bool Padded(size_t count, const uint8_t*& start)
    {
        start = at_;
        // The padding is the negated count modulo four: 5 bytes take 3 more, 8 take none. It must
        // be present too, even after the last item.
        return count <= static_cast<size_t>(end_ - at_) && Skip(count) && Skip(-count & 3);
    }
    bool Byte(uint8_t& value)
    {
        if (at_ == end_) {
            return false;
        }
        value = *at_++;
        return true;
    }
    bool Card16(uint16_t& value)
    {
        const uint8_t* bytes = at_;
        if (!Skip(2)) {
            return false;
        }
        value = static_cast<uint16_t>(bigEndian_ ? (bytes[0] << 8) | bytes[1] : (bytes[1] << 8) | bytes[0]);
        return true;
    }
    bool Card32(uint32_t& value)
    {
        const uint8_t* bytes = at_;
        if (!Skip(4)) {
            return false;
        }
        value = 0;
        for (int i = 0; i < 4; ++i) {
            // The most significant byte comes first in the sum: bytes 60 00 00 00 (hex) give 96 in
            // little-endian order, where i = 3 picks bytes[0].
            value |= uint32_t{bytes[bigEndian_ ? i : 3 - i]} << (8 * (3 - i));
        }
        return true;
    }
    void SetBigEndian(bool bigEndian) { bigEndian_ = bigEndian; }

private:
    const uint8_t* at_;
    const uint8_t* end_;
    bool bigEndian_ = false;
};

} // namespace

bool ReadXSettingsInteger(const uint8_t* data, size_t size, const char* name, int32_t& value)
{
    SettingsReader reader(data, size);
    uint8_t order = 0;
    uint32_t count = 0;
    if (!reader.Byte(order) || order > 1) {
        return false;
    }
    reader.SetBigEndian(order == 1);
    if (!reader.Skip(3 + 4) || !reader.Card32(count)) {
        return false;
    }
    size_t nameLength = std::strlen(name);
    // A count larger than the data holds does no harm: the reads fail at the end.
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t type = 0;
        uint16_t length = 0;
        const uint8_t* settingName = nullptr;
        if (!reader.Byte(type) || !reader.Skip(1) || !reader.Card16(length) || !reader.Padded(length, settingName) ||
            !reader.Skip(4)) {
            return false;
        }
        // The name in the data has no terminating zero, so the lengths must agree before the bytes
        // are compared.
        bool wanted = length == nameLength && std::memcmp(settingName, name, nameLength) == 0;
        uint32_t word = 0;
        const uint8_t* text = nullptr;
        switch (type) {
        case kInteger:
            if (!reader.Card32(word)) {
                return false;
            }
            if (wanted) {
                value = static_cast<int32_t>(word);
                return true;
            }
            break;
        case kText:
            if (!reader.Card32(word) || !reader.Padded(word, text)) {
                return false;
            }
            break;
        case kColour:
            if (!reader.Skip(8)) {
                return false;
            }
            break;
        default:
            // A type of unknown size leaves nothing after it readable.
            return false;
        }
        // The name matched but its type is not integer; a later setting of the same name is not
        // looked for.
        if (wanted) {
            return false;
        }
    }
    return false;
}

} // namespace kivo
