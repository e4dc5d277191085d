// Saving a canvas as an 8-bit RGB PNG file through libpng, which is opened for the first file.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "hosted/render/Canvas.h"
#include "hosted/render/PngLibrary.h"

namespace kivo {
namespace {

// libpng would print its warnings and errors ("libpng error: Write Error" on a full disk); a failure
// is reported to the caller instead, in its own words.
void IgnoreWarning(png_structp, png_const_charp) {}

[[noreturn]] void QuietError(png_structp png, png_const_charp)
{
    LoadPngLibrary()->png_longjmp(png, 1);
    // Not reached: png_longjmp never returns, which a pointer to it cannot say.
    std::abort();
}

void ToRgb(const uint32_t* pixels, int32_t width, png_byte* rgb)
{
    for (int32_t x = 0; x < width; ++x) {
        rgb[3 * x] = static_cast<png_byte>(pixels[x] >> 16);
        rgb[3 * x + 1] = static_cast<png_byte>(pixels[x] >> 8);
        rgb[3 * x + 2] = static_cast<png_byte>(pixels[x]);
    }
}

// libpng reports errors by longjmp to here, so this frame holds nothing that needs destroying, and
// nothing read after the jump is changed after setjmp.
bool Encode(const PngLibrary& libpng, png_structp png, png_infop info, FILE* file, const Canvas& canvas, png_byte* rgb)
{
    // What png_jmpbuf() expands to, through the opened library.
    if (setjmp(*libpng.png_set_longjmp_fn(png, longjmp, sizeof(jmp_buf))) != 0) {
        return false;
    }
    Rect area = canvas.Area();
    libpng.png_init_io(png, file);
    libpng.png_set_IHDR(png, info, static_cast<png_uint_32>(area.width), static_cast<png_uint_32>(area.height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    libpng.png_write_info(png, info);
    for (int32_t y = 0; y < area.height; ++y) {
        ToRgb(canvas.Pixels() + static_cast<size_t>(y) * static_cast<size_t>(canvas.Stride()), area.width, rgb);
        libpng.png_write_row(png, rgb);
    }
    libpng.png_write_end(png, info);
    return true;
}

} // namespace

bool WritePng(const Canvas& canvas, const char* path)
{
    Rect area = canvas.Area();
    if (path == nullptr || canvas.Pixels() == nullptr || area.Empty()) {
        return false;
    }
    // Without libpng no file is made, not even an empty one.
    const PngLibrary* libpng = LoadPngLibrary();
    if (libpng == nullptr) {
        return false;
    }
    png_byte* rgb = new (std::nothrow) png_byte[static_cast<size_t>(area.width) * 3];
    if (rgb == nullptr) {
        return false;
    }
    bool written = false;
    FILE* file = std::fopen(path, "wbe");
    if (file != nullptr) {
        png_structp png = libpng->png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, IgnoreWarning);
        png_infop info = png != nullptr ? libpng->png_create_info_struct(png) : nullptr;
        if (info != nullptr) {
            written = Encode(*libpng, png, info, file, canvas, rgb);
        }
        libpng->png_destroy_write_struct(&png, &info);
        // Data still buffered may fail to reach the disk only here.
        written = std::fclose(file) == 0 && written;
    }
    delete[] rgb;
    return written;
}

} // namespace kivo
