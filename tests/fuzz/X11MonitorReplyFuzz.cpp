// The readers of the X server's monitor replies: whatever a reply holds, nothing past its length is
// read, and what comes out is what a plain walk over its bytes finds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "hosted/x11/X11MonitorReplies.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

template <typename T>
T At(const std::vector<uint8_t>& bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// GetMonitors: 32 bytes of header (the count at byte 12), then per monitor 24 bytes (the output count
// at 6, x, y, width, height at 8 to 15) and four bytes per output.
bool ModelMonitors(const std::vector<uint8_t>& reply, std::vector<kivo::Monitor>& monitors)
{
    uint32_t count = At<uint32_t>(reply, 12);
    size_t at = 32;
    for (uint32_t i = 0; i < count; ++i) {
        if (reply.size() - at < 24) {
            return false;
        }
        int16_t x = At<int16_t>(reply, at + 8);
        int16_t y = At<int16_t>(reply, at + 10);
        uint16_t width = At<uint16_t>(reply, at + 12);
        uint16_t height = At<uint16_t>(reply, at + 14);
        if (width > 0 && height > 0) {
            monitors.push_back(kivo::Monitor{kivo::Rect{x, y, width, height}, reply[at + 4] != 0});
        }
        at = std::min(reply.size(), at + 24 + size_t{At<uint16_t>(reply, at + 6)} * 4);
    }
    return true;
}

bool Same(const std::vector<kivo::Monitor>& a, const std::vector<kivo::Monitor>& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const kivo::Rect& p = a[i].bounds;
        const kivo::Rect& q = b[i].bounds;
        if (p.x != q.x || p.y != q.y || p.width != q.width || p.height != q.height || a[i].primary != b[i].primary) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reply is the input, made whole words past its 32 bytes, its length field saying so, in a
    // block of exactly that size.
    size_t words = size > 32 ? (size - 32 + 3) / 4 : 0;
    std::vector<uint8_t> reply(32 + words * 4);
    std::memcpy(reply.data(), data, std::min(size, reply.size()));
    uint32_t length = static_cast<uint32_t>(words);
    std::memcpy(reply.data() + 4, &length, sizeof length);
    reply.shrink_to_fit();

    std::vector<kivo::Monitor> monitors;
    std::vector<kivo::Monitor> expected;
    bool read = kivo::ReadRandrMonitors(reply.data(), monitors);
    bool modelled = ModelMonitors(reply, expected);
    FUZZ_CHECK(read == modelled);
    FUZZ_CHECK(Same(monitors, expected));
    for (const kivo::Monitor& monitor : monitors) {
        FUZZ_CHECK(monitor.bounds.width > 0 && monitor.bounds.height > 0);
    }

    kivo::Rect screen{-1, -1, -1, -1};
    bool found = kivo::ReadFirstXineramaScreen(reply.data(), screen);
    FUZZ_CHECK(found == (At<uint32_t>(reply, 8) > 0 && reply.size() >= 40));
    if (found) {
        FUZZ_CHECK(screen.x == At<int16_t>(reply, 32) && screen.y == At<int16_t>(reply, 34));
        FUZZ_CHECK(screen.width == At<uint16_t>(reply, 36) && screen.height == At<uint16_t>(reply, 38));
    } else {
        FUZZ_CHECK(screen.x == -1 && screen.width == -1);
    }
    return 0;
}
