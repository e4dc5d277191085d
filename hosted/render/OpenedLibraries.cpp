// The renderer's libraries through dlopen, each when it is first needed: the system's shared copies,
// opened once with every function bound, and kept for the rest of the process (faces and glyphs hold
// on to FreeType until it ends).
#include "hosted/os/LibraryFunctions.h"
#include "hosted/render/FreeTypeLibrary.h"
#include "hosted/render/PngLibrary.h"

namespace kivo {
namespace {

bool Open(FreeTypeLibrary& library)
{
    void* handle = dlopen("libfreetype.so.6", RTLD_NOW | RTLD_LOCAL);
    return handle != nullptr KIVO_FREETYPE_FUNCTIONS(KIVO_AND_BIND);
}

bool Open(PngLibrary& library)
{
    void* handle = dlopen("libpng16.so.16", RTLD_NOW | RTLD_LOCAL);
    return handle != nullptr KIVO_PNG_FUNCTIONS(KIVO_AND_BIND);
}

// Opened on the first call; the answer is kept, so a missing library is looked for only once.
template <typename Library>
const Library* Loaded()
{
    static Library library;
    static const bool loaded = Open(library);
    return loaded ? &library : nullptr;
}

} // namespace

const FreeTypeLibrary* LoadFreeTypeLibrary()
{
    return Loaded<FreeTypeLibrary>();
}

const char* LoadedFreeTypeFile()
{
    const FreeTypeLibrary* library = LoadFreeTypeLibrary();
    Dl_info info;
    if (library == nullptr || dladdr(reinterpret_cast<void*>(library->FT_Init_FreeType), &info) == 0 ||
        info.dli_fname == nullptr || info.dli_fname[0] != '/') {
        return nullptr;
    }
    return info.dli_fname;
}

const PngLibrary* LoadPngLibrary()
{
    return Loaded<PngLibrary>();
}

} // namespace kivo
