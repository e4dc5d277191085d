// PNG files read back as pixels, for tests that look at what a screen or a window showed.
#pragma once

#include <string>
#include <vector>

namespace kivo::test {

// The pixels of a PNG file as 0xRRGGBB, row after row; empty when it cannot be read.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned> pixels;
    unsigned At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
Picture ReadPicture(const std::string& path);

} // namespace kivo::test
