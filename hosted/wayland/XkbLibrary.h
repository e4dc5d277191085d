// libxkbcommon, opened when the first keymap is tried: a start that shows its first frame before any
// keymap is read does not map it.
#pragma once

#include <xkbcommon/xkbcommon.h>

namespace kivo {

#define KIVO_XKB_FUNCTIONS(X)            \
    X(xkb_context_new)                   \
    X(xkb_context_unref)                 \
    X(xkb_context_set_log_fn)            \
    X(xkb_keymap_new_from_buffer)        \
    X(xkb_keymap_new_from_names)         \
    X(xkb_keymap_unref)                  \
    X(xkb_keymap_key_for_each)           \
    X(xkb_keymap_key_get_syms_by_level)  \
    X(xkb_keymap_key_repeats)            \
    X(xkb_state_new)                     \
    X(xkb_state_unref)                   \
    X(xkb_state_update_mask)             \
    X(xkb_state_key_get_layout)          \
    X(xkb_state_key_get_one_sym)         \
    X(xkb_state_key_get_utf8)            \
    X(xkb_state_mod_name_is_active)      \
    X(xkb_state_serialize_mods)          \
    X(xkb_keysym_get_name)

struct XkbLibrary {
#define KIVO_XKB_MEMBER(name) decltype(&::name) name = nullptr;
    KIVO_XKB_FUNCTIONS(KIVO_XKB_MEMBER)
#undef KIVO_XKB_MEMBER
};

// Opened on the first call and kept; null when the library or one of its functions is missing.
const XkbLibrary* LoadXkbLibrary();

} // namespace kivo
