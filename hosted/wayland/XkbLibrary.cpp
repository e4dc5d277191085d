// libxkbcommon through dlopen, so that the first frame does not wait for it to be mapped.
#include "hosted/wayland/XkbLibrary.h"

#include "hosted/os/LibraryFunctions.h"

namespace kivo {
namespace {

bool Load(XkbLibrary& library)
{
    void* handle = dlopen("libxkbcommon.so.0", RTLD_NOW | RTLD_LOCAL);
    // The library stays mapped: the keymaps made with it live as long as the keyboard.
    return handle != nullptr KIVO_XKB_FUNCTIONS(KIVO_AND_BIND);
}

} // namespace

// Plain flags rather than a guarded static: the display module takes no guard from the program.
const XkbLibrary* LoadXkbLibrary()
{
    static XkbLibrary library;
    static bool tried = false;
    static bool loaded = false;
    if (!tried) {
        tried = true;
        loaded = Load(library);
    }
    return loaded ? &library : nullptr;
}

} // namespace kivo
