// Sizes and points in the toolkit's units.
#pragma once

#include <cstdint>

namespace System::Drawing {

struct Size {
    int32_t width;
    int32_t height;

    Size(int32_t width, int32_t height) : width(width), height(height) {}
};

struct Point {
    int32_t x;
    int32_t y;

    Point(int32_t x, int32_t y) : x(x), y(y) {}
};

} // namespace System::Drawing
