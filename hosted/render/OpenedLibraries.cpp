// The renderer's libraries through dlopen, each when it is first needed: the system's shared copies,
// opened once with every function bound, and kept for the rest of the process.
#include <dlfcn.h>

#include "hosted/render/FreeTypeLibrary.h"
#include "hosted/render/PngLibrary.h"

namespace kivo {
namespace {

#define KIVO_BIND(name)                                                                                         \
    library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                                 \
    complete = complete && library.name != nullptr;

// Faces and glyphs of a font hold on to the library until the process ends.
bool Open(FreeTypeLibrary& library)
{
    void* handle = dlopen("libfreetype.so.6", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return false;
    }
    bool complete = true;
    KIVO_FREETYPE_FUNCTIONS(KIVO_BIND)
    return complete;
}

bool Open(PngLibrary& library)
{
    void* handle = dlopen("libpng16.so.16", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return false;
    }
    bool complete = true;
    KIVO_PNG_FUNCTIONS(KIVO_BIND)
    return complete;
}

#undef KIVO_BIND

} // namespace

const FreeTypeLibrary* LoadFreeTypeLibrary()
{
    static FreeTypeLibrary library;
    static const bool loaded = Open(library);
    return loaded ? &library : nullptr;
}

const PngLibrary* LoadPngLibrary()
{
    static PngLibrary library;
    static const bool loaded = Open(library);
    return loaded ? &library : nullptr;
}

} // namespace kivo
