// Canvas pixels to and from the pixel values of visuals of other depths.
#include <gtest/gtest.h>

#include "hosted/x11/PixelFormat.h"

namespace kivo::test {
namespace {

TEST(PixelFormat, ChannelsScaleToTheMasksWidth)
{
    struct Case {
        const char* name;
        PixelFormat format;
        Argb color;
        unsigned long pixel;
    };
    const Case cases[] = {
        {"565 red", PixelFormat(0xF800, 0x07E0, 0x001F, false), 0xFFFF0000, 0xF800},
        {"565 green", PixelFormat(0xF800, 0x07E0, 0x001F, false), 0xFF00FF00, 0x07E0},
        {"565 white", PixelFormat(0xF800, 0x07E0, 0x001F, false), 0xFFFFFFFF, 0xFFFF},
        {"555 blue", PixelFormat(0x7C00, 0x03E0, 0x001F, false), 0xFF0000FF, 0x001F},
        {"888 alpha is dropped", PixelFormat(0xFF0000, 0xFF00, 0xFF, true), 0x80123456, 0x123456},
        {"BGR order", PixelFormat(0xFF, 0xFF00, 0xFF0000, false), 0xFF123456, 0x563412},
        {"30-bit white", PixelFormat(0x3FF00000, 0xFFC00, 0x3FF, false), 0xFFFFFFFF, 0x3FFFFFFF},
        {"30-bit black", PixelFormat(0x3FF00000, 0xFFC00, 0x3FF, false), 0xFF000000, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.format.FromArgb(c.color), c.pixel) << c.name;
        EXPECT_EQ(c.format.ToArgb(c.pixel), c.color | 0xFF000000u) << c.name;
    }
}

// A 5-bit 16 of 31 is 132 of 255, not 128: the scale is to the channel's maximum, so white stays white.
TEST(PixelFormat, NarrowChannelsReadBackScaledToTheirMaximum)
{
    PixelFormat format(0xF800, 0x07E0, 0x001F, false);
    EXPECT_EQ(format.FromArgb(0xFF808080), 0x8410u);
    EXPECT_EQ(format.ToArgb(0x8410), 0xFF848284u);
}

} // namespace
} // namespace kivo::test
