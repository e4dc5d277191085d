// PNG files read back as pixels, through libpng's simplified reader.
#include "tests/support/Picture.h"

#include <png.h>

namespace kivo::test {

// Reads a PNG in libpng's two steps, header then pixels, and returns a still empty picture if
// either fails, because the size is set only after both.
Picture ReadPicture(const std::string& path)
{
    Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return picture;
    }
    // Set before PNG_IMAGE_SIZE, which depends on it: three bytes a pixel, whatever the file
    // stores.
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
        return picture;
    }
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        // Bytes 0x12, 0x34, 0x56 become 0x123456.
        picture.pixels[i] = static_cast<unsigned>(rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2]);
    }
    return picture;
}

} // namespace kivo::test
