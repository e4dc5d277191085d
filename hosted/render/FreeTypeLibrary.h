// FreeType, opened when the first font is: a program's window maps before any text is drawn, so it
// need not wait for the library and the four it brings.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

namespace kivo {

#define KIVO_FREETYPE_FUNCTIONS(X)                                                                              \
    X(FT_Init_FreeType)                                                                                         \
    X(FT_Done_FreeType)                                                                                         \
    X(FT_New_Memory_Face)                                                                                       \
    X(FT_Done_Face)                                                                                             \
    X(FT_Get_CMap_Format)                                                                                       \
    X(FT_Set_Pixel_Sizes)                                                                                       \
    X(FT_Get_Char_Index)                                                                                        \
    X(FT_Load_Glyph)                                                                                            \
    X(FT_Render_Glyph)                                                                                          \
    X(FT_MulFix)

struct FreeTypeLibrary {
#define KIVO_FREETYPE_MEMBER(name) decltype(&::name) name = nullptr;
    KIVO_FREETYPE_FUNCTIONS(KIVO_FREETYPE_MEMBER)
#undef KIVO_FREETYPE_MEMBER
};

// Opened on the first call and kept; null when the library or one of its functions is missing.
const FreeTypeLibrary* LoadFreeTypeLibrary();
// The file the loaded FreeType's code was read from, a full path; null when it is not loaded or that
// cannot be told.
const char* LoadedFreeTypeFile();

} // namespace kivo
