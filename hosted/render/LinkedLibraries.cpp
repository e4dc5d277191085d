// The renderer's libraries where a static build links them in: their functions are the program's own.
#include "hosted/render/FreeTypeLibrary.h"
#include "hosted/render/PngLibrary.h"

namespace kivo {

#define KIVO_LINKED(name) &::name,

const FreeTypeLibrary* LoadFreeTypeLibrary()
{
    static const FreeTypeLibrary library{KIVO_FREETYPE_FUNCTIONS(KIVO_LINKED)};
    return &library;
}

// FreeType is part of the program, which the link leads to.
const char* LoadedFreeTypeFile()
{
    return "/proc/self/exe";
}

const PngLibrary* LoadPngLibrary()
{
    static const PngLibrary library{KIVO_PNG_FUNCTIONS(KIVO_LINKED)};
    return &library;
}

#undef KIVO_LINKED

} // namespace kivo
