// libpng, opened only when a PNG file is written: a screenshot or a test's picture, never a plain start.
#pragma once

#include <png.h>

namespace kivo {

#define KIVO_PNG_FUNCTIONS(X)                                                                                   \
    X(png_create_write_struct)                                                                                  \
    X(png_create_info_struct)                                                                                   \
    X(png_destroy_write_struct)                                                                                 \
    X(png_set_longjmp_fn)                                                                                       \
    X(png_longjmp)                                                                                              \
    X(png_init_io)                                                                                              \
    X(png_set_IHDR)                                                                                             \
    X(png_write_info)                                                                                           \
    X(png_write_row)                                                                                            \
    X(png_write_end)

struct PngLibrary {
#define KIVO_PNG_MEMBER(name) decltype(&::name) name = nullptr;
    KIVO_PNG_FUNCTIONS(KIVO_PNG_MEMBER)
#undef KIVO_PNG_MEMBER
};

// Opened on the first call and kept; null when the library or one of its functions is missing.
const PngLibrary* LoadPngLibrary();

} // namespace kivo
