// Alpha-over worked out in floating point, to check the renderer's integer blending against.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "hosted/render/Canvas.h"

namespace kivo::test {

// `color` over `under` with coverage `alpha` (0..1), neither premultiplied.
inline Argb Reference(Argb under, Argb color, double alpha)
{
    double underAlpha = (under >> 24) / 255.0;
    double outAlpha = alpha + underAlpha * (1 - alpha);
    Argb result = static_cast<Argb>(std::lround(outAlpha * 255)) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        double mixed = ((color >> shift) & 0xFF) * alpha + ((under >> shift) & 0xFF) * underAlpha * (1 - alpha);
        result |= static_cast<Argb>(std::lround(outAlpha > 0 ? mixed / outAlpha : 0)) << shift;
    }
    return result;
}

// Every channel within 1 of the reference.
inline void ExpectNear(Argb actual, Argb expected)
{
    for (int shift = 0; shift < 32; shift += 8) {
        int a = static_cast<int>((actual >> shift) & 0xFF);
        int e = static_cast<int>((expected >> shift) & 0xFF);
        EXPECT_NEAR(a, e, 1) << std::hex << "actual 0x" << actual << " expected 0x" << expected;
    }
}

} // namespace kivo::test
