// Build tool: writes the window icon's pixels as a source file, from the desktop entry's PNG icon, at
// its own size and at a half and a third of it, so that no start decodes a PNG for its icon.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    // R, G, B, A a pixel, not premultiplied.
    std::vector<uint8_t> rgba;
};

// Each pixel the mean of a `factor` by `factor` block, weighted by its alpha so that see-through
// pixels lend no colour.
Image Shrink(const Image& image, uint32_t factor)
{
    Image small;
    small.width = image.width / factor;
    small.height = image.height / factor;
    small.rgba.resize(size_t{small.width} * small.height * 4);
    for (uint32_t y = 0; y < small.height; ++y) {
        for (uint32_t x = 0; x < small.width; ++x) {
            uint64_t sum[4] = {};
            for (uint32_t dy = 0; dy < factor; ++dy) {
                for (uint32_t dx = 0; dx < factor; ++dx) {
                    const uint8_t* p = &image.rgba[((size_t{y} * factor + dy) * image.width + x * factor + dx) * 4];
                    for (int c = 0; c < 3; ++c) {
                        sum[c] += uint64_t{p[c]} * p[3];
                    }
                    sum[3] += p[3];
                }
            }
            uint8_t* out = &small.rgba[(size_t{y} * small.width + x) * 4];
            for (int c = 0; c < 3; ++c) {
                out[c] = static_cast<uint8_t>(sum[3] == 0 ? 0 : (sum[c] + sum[3] / 2) / sum[3]);
            }
            uint64_t count = uint64_t{factor} * factor;
            out[3] = static_cast<uint8_t>((sum[3] + count / 2) / count);
        }
    }
    return small;
}

void WriteImage(FILE* file, const Image& image)
{
    fprintf(file, "    %u, %u,", image.width, image.height);
    for (size_t i = 0; i < size_t{image.width} * image.height; ++i) {
        const uint8_t* p = &image.rgba[i * 4];
        uint32_t argb = uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
        fprintf(file, "%s0x%08X,", i % 8 == 0 ? "\n    " : " ", argb);
    }
    fprintf(file, "\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s ICON.png OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    Image image;
    if (png_image_begin_read_from_file(&png, argv[1]) == 0) {
        fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    png.format = PNG_FORMAT_RGBA;
    image.width = png.width;
    image.height = png.height;
    image.rgba.resize(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr) == 0) {
        fprintf(stderr, "%s: cannot decode %s\n", argv[0], argv[1]);
        return 1;
    }
    FILE* file = fopen(argv[2], "w");
    if (file == nullptr) {
        fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    fprintf(file, "// Made by MakeIconPixels from the desktop entry's icon; not to be edited.\n");
    fprintf(file, "#include \"hosted/x11/X11IconPixels.h\"\n\nnamespace kivo {\n\nconst uint32_t kX11IconPixels[] = {\n");
    WriteImage(file, Shrink(image, 3));
    WriteImage(file, Shrink(image, 2));
    WriteImage(file, image);
    fprintf(file, "};\n\nconst size_t kX11IconPixelCount = sizeof kX11IconPixels / sizeof kX11IconPixels[0];\n\n} // namespace kivo\n");
    return fclose(file) == 0 ? 0 : 1;
}
