// Edge and colour arithmetic the renderer's sources share; 64-bit edges so no coordinate overflows.
#pragma once

#include <algorithm>
#include <cstdint>

#include "hosted/render/Canvas.h"

namespace kivo {

// A rectangle as half-open edges [left, right) x [top, bottom).
struct Edges {
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;

    bool Empty() const { return left >= right || top >= bottom; }
};

inline Edges EdgesOf(Rect rect)
{
    if (rect.Empty()) {
        return {rect.x, rect.y, rect.x, rect.y};
    }
    return {rect.x, rect.y, int64_t{rect.x} + rect.width, int64_t{rect.y} + rect.height};
}

inline Edges Meet(Edges a, Edges b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

// v / 255, rounded, for v in [0, 65535].
inline uint32_t Div255(uint32_t v)
{
    v += 128;
    return (v + (v >> 8)) >> 8;
}

// `color` laid over `under` with coverage `alpha` (0..255; the colour's own alpha is not used).
// An opaque pixel stays opaque.
inline Argb Over(Argb under, Argb color, uint32_t alpha)
{
    if (alpha == 0) {
        return under;
    }
    if (alpha >= 255) {
        return color | 0xFF000000u;
    }
    uint32_t underAlpha = under >> 24;
    uint32_t keep = 255 - alpha;
    if (underAlpha == 255) {
        // Div255 of each channel, red and blue side by side in 16-bit lanes that cannot carry into
        // each other (every sum stays below 65,536).
        uint32_t redBlue = (color & 0xFF00FFu) * alpha + (under & 0xFF00FFu) * keep + 0x800080u;
        uint32_t green = (color & 0xFF00u) * alpha + (under & 0xFF00u) * keep + 0x8000u;
        redBlue = ((redBlue + ((redBlue >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
        green = ((green + ((green >> 8) & 0xFF00u)) >> 8) & 0xFF00u;
        return redBlue | green | 0xFF000000u;
    }
    Argb result = 0;
    // Non-premultiplied over: weigh each channel by its alpha and divide by the alpha that results.
    uint32_t underWeight = underAlpha * keep;
    uint32_t outWeight = alpha * 255 + underWeight;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t sum = ((color >> shift) & 0xFF) * alpha * 255 + ((under >> shift) & 0xFF) * underWeight;
        result |= ((sum + outWeight / 2) / outWeight) << shift;
    }
    return result | (Div255(outWeight) << 24);
}

} // namespace kivo
