// How a 0xAARRGGBB pixel maps to and from the pixel values of an X visual.
#pragma once

#include <cstdint>

#include "hosted/render/Canvas.h"

namespace kivo {

struct ChannelMask {
    uint32_t mask = 0;
    int32_t shift = 0;
    int32_t bits = 0;
};

class PixelFormat {
public:
    PixelFormat() = default;
    // `native` when pixels are stored exactly as the canvas stores them (32 bits, 0x00RRGGBB, host order).
    PixelFormat(unsigned long redMask, unsigned long greenMask, unsigned long blueMask, bool native);

    bool Native() const { return native_; }
    unsigned long FromArgb(Argb color) const;
    Argb ToArgb(unsigned long pixel) const;

private:
    ChannelMask red_;
    ChannelMask green_;
    ChannelMask blue_;
    bool native_ = false;
};

} // namespace kivo
