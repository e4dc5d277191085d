// The keyboard through xkbcommon: the compositor's keymap, the modifiers, and keys in the toolkit's terms.
#include "hosted/wayland/WaylandKeys.h"

#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "hosted/display/EventWait.h"
#include "hosted/wayland/XkbLibrary.h"

namespace kivo {
namespace {

// Wayland key codes are evdev's; XKB's are those plus 8.
constexpr uint32_t kEvdevOffset = 8;
// Real keymaps are some 60 KiB of text.
constexpr uint32_t kLargestKeymap = 1u << 20;

Key KeyOf(xkb_keysym_t symbol)
{
    switch (symbol) {
    case XKB_KEY_Tab:
    case XKB_KEY_ISO_Left_Tab:
    case XKB_KEY_KP_Tab:
        return Key::Tab;
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter:
        return Key::Enter;
    case XKB_KEY_space:
    case XKB_KEY_KP_Space:
        return Key::Space;
    case XKB_KEY_Escape:
        return Key::Escape;
    case XKB_KEY_Up:
    case XKB_KEY_KP_Up:
        return Key::Up;
    case XKB_KEY_Down:
    case XKB_KEY_KP_Down:
        return Key::Down;
    case XKB_KEY_Left:
    case XKB_KEY_KP_Left:
        return Key::Left;
    case XKB_KEY_Right:
    case XKB_KEY_KP_Right:
        return Key::Right;
    case XKB_KEY_Home:
    case XKB_KEY_KP_Home:
        return Key::Home;
    case XKB_KEY_End:
    case XKB_KEY_KP_End:
        return Key::End;
    default:
        return Key::Other;
    }
}

} // namespace

KeyboardMap::~KeyboardMap()
{
    Reset();
    DropPending();
    if (context_ != nullptr) {
        xkb_->xkb_context_unref(context_);
    }
}

void KeyboardMap::Reset()
{
    if (state_ != nullptr) {
        xkb_->xkb_state_unref(state_);
        state_ = nullptr;
    }
    if (keymap_ != nullptr) {
        xkb_->xkb_keymap_unref(keymap_);
        keymap_ = nullptr;
    }
}

void KeyboardMap::DropPending()
{
    trial_.Finish();
    if (pendingText_ != nullptr) {
        munmap(pendingText_, pendingSize_);
        pendingText_ = nullptr;
        pendingSize_ = 0;
    }
}

void KeyboardMap::Refuse(const char* why)
{
    fprintf(stderr, "kivo: the Wayland compositor's keymap %s; %s\n", why,
            state_ != nullptr ? "keys go on with the keymap before it" : "keys do nothing until another comes");
}

void KeyboardMap::Take(int fd, uint32_t size)
{
    // A newer keymap (a layout switched) is the one to try; the one before it is not tried further.
    DropPending();
    // Mapped privately: since version 7 of the seat the compositor may share the file read-only. A
    // size past the file's end would fault when the text is read.
    struct stat file;
    bool fits = fstat(fd, &file) == 0 && size <= file.st_size;
    if (size > kLargestKeymap) {
        Refuse("is larger than 1 MiB");
    } else if (size == 0) {
        Refuse("is empty");
    } else if (!fits) {
        Refuse("is larger than its file");
    } else {
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED) {
            pendingText_ = static_cast<char*>(text);
            pendingSize_ = size;
        } else {
            Refuse("cannot be read");
        }
    }
    close(fd);
}

bool KeyboardMap::BeginTrial()
{
    if (pendingText_ == nullptr || trial_.Running()) {
        return false;
    }
    // Opened only now, after the first frame, which never waits for a keymap.
    if (xkb_ == nullptr && (xkb_ = LoadXkbLibrary()) == nullptr) {
        Refuse("cannot be compiled (libxkbcommon.so.0 cannot be opened)");
        DropPending();
        return false;
    }
    // The text ends with its NUL; the length given leaves it out.
    if (!trial_.Start(*xkb_, pendingText_, pendingSize_ - 1)) {
        Refuse("cannot be tried (no process can be started)");
        DropPending();
        return false;
    }
    return true;
}

void KeyboardMap::EndTrial()
{
    if (pendingText_ == nullptr) {
        return;
    }
    if (trial_.Finish()) {
        Compile();
    } else {
        Refuse("cannot be compiled");
    }
    DropPending();
}

bool KeyboardMap::Settle(EventWait& wait)
{
    BeginTrial();
    while (trial_.Running()) {
        WakeUp woken = wait.WaitFor(trial_.Descriptor(), POLLIN, trial_.DeadlineMs());
        if (woken.why == Wake::Stop) {
            return false;
        }
        if (woken.why != Wake::Timeout || MonotonicMs() >= trial_.DeadlineMs()) {
            EndTrial();
        }
    }
    return true;
}

// Only a text that compiled in the trial gets here; should it still fail, the keymap before stays.
void KeyboardMap::Compile()
{
    if (context_ == nullptr) {
        context_ = NewKeymapContext(*xkb_);
    }
    xkb_keymap* keymap = context_ != nullptr ? xkb_->xkb_keymap_new_from_buffer(context_, pendingText_, pendingSize_ - 1,
                                                                                 XKB_KEYMAP_FORMAT_TEXT_V1,
                                                                                 XKB_KEYMAP_COMPILE_NO_FLAGS)
                                             : nullptr;
    xkb_state* state = keymap != nullptr ? xkb_->xkb_state_new(keymap) : nullptr;
    if (state == nullptr) {
        if (keymap != nullptr) {
            xkb_->xkb_keymap_unref(keymap);
        }
        Refuse("cannot be compiled");
        return;
    }
    Reset();
    keymap_ = keymap;
    state_ = state;
    xkb_->xkb_state_update_mask(state_, modifiers_[0], modifiers_[1], modifiers_[2], 0, 0, modifiers_[3]);
}

bool KeyboardMap::LoadNames(const char* layout)
{
    Reset();
    DropPending();
    if (xkb_ == nullptr && (xkb_ = LoadXkbLibrary()) == nullptr) {
        return false;
    }
    if (context_ == nullptr) {
        context_ = NewKeymapContext(*xkb_);
    }
    if (context_ == nullptr) {
        return false;
    }
    xkb_rule_names names{};
    names.layout = layout;
    keymap_ = xkb_->xkb_keymap_new_from_names(context_, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    state_ = keymap_ != nullptr ? xkb_->xkb_state_new(keymap_) : nullptr;
    return state_ != nullptr;
}

void KeyboardMap::SetModifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group)
{
    modifiers_[0] = depressed;
    modifiers_[1] = latched;
    modifiers_[2] = locked;
    modifiers_[3] = group;
    if (state_ != nullptr) {
        xkb_->xkb_state_update_mask(state_, depressed, latched, locked, 0, 0, group);
    }
}

bool KeyboardMap::Translate(uint32_t key, bool down, DisplayEvent& event)
{
    if (state_ == nullptr) {
        return false;
    }
    xkb_keycode_t code = key + kEvdevOffset;
    // The symbol of the key's first level names it, as on X11; Shift is the modifier, and a layout
    // whose Tab gives ISO_Left_Tab means Shift as well.
    xkb_layout_index_t layout = xkb_->xkb_state_key_get_layout(state_, code);
    const xkb_keysym_t* symbols = nullptr;
    int count = layout == XKB_LAYOUT_INVALID ? 0 : xkb_->xkb_keymap_key_get_syms_by_level(keymap_, code, layout, 0, &symbols);
    xkb_keysym_t symbol = count > 0 ? symbols[0] : XKB_KEY_NoSymbol;
    event = DisplayEvent{};
    event.kind = down ? DisplayEvent::Kind::KeyDown : DisplayEvent::Kind::KeyUp;
    event.key = KeyOf(symbol);
    event.shift = xkb_->xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_SHIFT, XKB_STATE_MODS_EFFECTIVE) > 0 ||
                  symbol == XKB_KEY_ISO_Left_Tab;
    Describe(code, event.detail);
    return true;
}

// What a screen reader hears of the key, as X11 tells it: the keymaps of compositors give the real
// modifiers XKB's usual places, which are X's bits.
void KeyboardMap::Describe(uint32_t code, KeyDetail& detail)
{
    xkb_keysym_t typed = xkb_->xkb_state_key_get_one_sym(state_, code);
    detail.symbol = typed;
    detail.code = code;
    detail.modifiers = xkb_->xkb_state_serialize_mods(state_, XKB_STATE_MODS_EFFECTIVE) & 0xFF;
    char text[sizeof detail.text] = {};
    int length = xkb_->xkb_state_key_get_utf8(state_, code, text, sizeof text);
    detail.typing = length > 0 && length < static_cast<int>(sizeof text) && static_cast<unsigned char>(text[0]) >= 0x20 &&
                    text[0] != 0x7F;
    if (detail.typing) {
        snprintf(detail.text, sizeof detail.text, "%s", text);
    } else if (xkb_->xkb_keysym_get_name(typed, detail.text, sizeof detail.text) < 0) {
        detail.text[0] = '\0';
    }
}

bool KeyboardMap::Repeats(uint32_t key)
{
    return state_ != nullptr && xkb_->xkb_keymap_key_repeats(keymap_, key + kEvdevOffset) != 0;
}

} // namespace kivo
