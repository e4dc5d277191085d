// Where a layer surface must be anchored, and with which margins and size, to stand at a window's bounds.
#pragma once

#include <cstdint>

#include "hosted/render/Canvas.h"

namespace kivo {

// The anchor bits of the layer-shell protocol.
enum LayerAnchor : uint32_t { kAnchorTop = 1, kAnchorBottom = 2, kAnchorLeft = 4, kAnchorRight = 8 };

struct LayerPlacement {
    uint32_t anchor = kAnchorTop | kAnchorLeft;
    // Surface units (device pixels / scale), as the protocol takes them.
    int32_t marginTop = 0;
    int32_t marginRight = 0;
    int32_t marginBottom = 0;
    int32_t marginLeft = 0;
    int32_t width = 1;
    int32_t height = 1;
    // Device pixels on the screen where the surface then stands; its size is the buffer's, a
    // multiple of the scale.
    Rect device;
};

// `bounds` and the screen are in device pixels. The size is kept within the screen, as on X11; a
// window that touches the right or bottom edge is anchored there, so it stays against that edge
// whatever rounding the compositor does, and any other is anchored at the top-left with margins.
LayerPlacement PlaceLayer(Rect bounds, int32_t screenWidth, int32_t screenHeight, int32_t scale);

} // namespace kivo
