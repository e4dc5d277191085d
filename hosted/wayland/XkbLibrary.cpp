// libxkbcommon through dlopen, so that the first frame does not wait for it to be mapped.
#include "hosted/wayland/XkbLibrary.h"

#include <dlfcn.h>

namespace kivo {
namespace {

bool Load(XkbLibrary& library)
{
    void* handle = dlopen("libxkbcommon.so.0", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return false;
    }
    bool complete = true;
#define KIVO_XKB_LOAD(name)                                                     \
    library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));  \
    complete = complete && library.name != nullptr;
    KIVO_XKB_FUNCTIONS(KIVO_XKB_LOAD)
#undef KIVO_XKB_LOAD
    // The library stays mapped: the keymaps made with it live as long as the keyboard.
    return complete;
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
