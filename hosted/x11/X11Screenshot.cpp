// Reads the root window's pixels into a canvas and writes it as PNG.
#include "hosted/x11/X11Screenshot.h"

#include <bit>

namespace kivo {
namespace {

// Turns the root window's current contents into a PNG file. WriteScreenshot fetches the whole
// screen as one XImage, sizes a canvas to match, and lets CopyPixels convert each row before the
// canvas is written out. CopyPixels relies on the canvas being at least as large as the image.
void CopyPixels(XImage& image, Canvas& canvas)
{
    int hostOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    // True only when a pixel in memory already reads as 0xRRGGBB in a host word, so rows can be
    // read directly without XGetPixel.
    bool native = image.bits_per_pixel == 32 && image.byte_order == hostOrder && image.red_mask == 0xFF0000 &&
                  image.green_mask == 0xFF00 && image.blue_mask == 0xFF;
    PixelFormat format(image.red_mask, image.green_mask, image.blue_mask, native);
    for (int row = 0; row < image.height; ++row) {
        uint32_t* target = canvas.Pixels() + static_cast<int64_t>(row) * canvas.Stride();
        if (native) {
            // The image's rows are counted in bytes, the canvas's stride in pixels.
            const uint32_t* source = reinterpret_cast<const uint32_t*>(image.data + static_cast<int64_t>(row) * image.bytes_per_line);
            for (int column = 0; column < image.width; ++column) {
                // The top byte is no colour, so it is forced opaque: 0x00123456 becomes
                // 0xFF123456.
                target[column] = 0xFF000000u | source[column];
            }
        } else {
            for (int column = 0; column < image.width; ++column) {
                target[column] = format.ToArgb(XGetPixel(&image, column, row));
            }
        }
    }
}

} // namespace

bool WriteScreenshot(const X11Connection& connection, const char* path)
{
    if (path == nullptr) {
        return false;
    }
    int width = DisplayWidth(connection.display, connection.screen);
    int height = DisplayHeight(connection.display, connection.screen);
    XImage* image = XGetImage(connection.display, connection.root, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) {
        return false;
    }
    Canvas canvas;
    bool written = false;
    if (canvas.Reset(Rect{0, 0, width, height})) {
        CopyPixels(*image, canvas);
        written = WritePng(canvas, path);
    }
    // Frees the pixel data along with the structure, also when the canvas could not be set up.
    XDestroyImage(image);
    return written;
}

} // namespace kivo
