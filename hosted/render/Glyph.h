// A rendered glyph as the renderer draws it.
#pragma once

#include <cstdint>
#include <memory>

namespace kivo {

// Grey coverage (0..255), `width` bytes a row, placed `left` pixels right of the pen and `top` pixels
// above the baseline.
struct Glyph {
    uint32_t code = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t advance = 0;
    std::unique_ptr<uint8_t[]> coverage;
};

} // namespace kivo
