// The headless screen's size from KIVO_SCREEN.
#include <charconv>
#include <string_view>

#include "hosted/headless/HeadlessDisplay.h"

namespace kivo {

namespace {

constexpr ScreenSize kDefaultSize{1024, 768};
constexpr int32_t kLargestSide = 16384;

bool ParseSide(std::string_view text, int32_t& side)
{
    const char* end = text.data() + text.size();
    auto [last, error] = std::from_chars(text.data(), end, side);
    return error == std::errc() && last == end && side >= 1 && side <= kLargestSide;
}

} // namespace

ScreenSize ParseScreenSize(const char* value)
{
    if (value == nullptr) {
        return kDefaultSize;
    }
    std::string_view text(value);
    size_t cross = text.find('x');
    ScreenSize size;
    if (cross == std::string_view::npos || !ParseSide(text.substr(0, cross), size.width) ||
        !ParseSide(text.substr(cross + 1), size.height)) {
        return kDefaultSize;
    }
    return size;
}

} // namespace kivo
