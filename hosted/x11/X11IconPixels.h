// The window icon's pixels, made from the desktop entry's icon when the display is built.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kivo {

// _NET_WM_ICON's content: for each size, its width and height, then its pixels as 0xAARRGGBB, row
// by row.
extern const uint32_t kX11IconPixels[];
extern const size_t kX11IconPixelCount;

} // namespace kivo
