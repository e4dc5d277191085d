// A private headless sway for one test, run as an unprivileged user when the test runs as root.
#include "tests/wayland/SwayCompositor.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <sys/mman.h>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "tests/support/ChildProcess.h"
#include "tests/support/Clock.h"
#include "tests/wayland/UserCompositor.h"
#include "tests/wayland/virtual-keyboard-client.h"
#include "tests/wayland/virtual-pointer-client.h"

namespace kivo::test {
namespace {

// The background is drawn by swaybg, which sway starts on its own; tests wait for it.
std::string Config()
{
    // The same constant is what Start looks for in its probe screenshot, so the configured colour
    // and the awaited pixel cannot drift apart.
    char colour[16];
    std::snprintf(colour, sizeof colour, "#%06X", SwayCompositor::kBackground);
    return std::string("xwayland disable\n") + "output * bg " + colour + " solid_color\n" +
           "output HEADLESS-1 resolution 1024x768 scale 1\n";
}

// Runs once for each global the compositor announces, during the roundtrip in Connect; data is the
// bound_ of the SwayCompositor. A global that is not announced leaves its pointer as it was, which
// AddPointer and AddKeyboard test for. Of several seats the first is kept.
void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto* bound = static_cast<InputGlobals*>(data);
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        bound->pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        bound->keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && bound->seat == nullptr) {
        bound->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    }
}

// Has nothing to do, but must exist: libwayland aborts when an event arrives for a null handler.
void GlobalRemove(void*, wl_registry*, uint32_t) {}

// libwayland keeps the pointer to this table and not a copy, so it has to live as long as the
// registry.
const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

} // namespace

// Tries each folder of PATH in order and returns the first path that may be executed, or "". With
// "/usr/bin:/bin" and sway it tries /usr/bin/sway, then /bin/sway.
std::string FindProgram(const char* program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        // Without a further colon end is npos, and substr cuts the huge length down to the rest of
        // the string.
        std::string candidate = folders.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return "";
}

std::string SwayCompositor::Missing()
{
    std::string missing = UserCompositor::Missing({"sway", "swaymsg", "grim", "swaybg"});
    return missing.empty() ? "" : missing + ": Wayland tests skipped";
}

SwayCompositor::~SwayCompositor()
{
    // The keyboard's destroy request goes through the connection, so it has to come before the
    // disconnect.
    if (keyboard_ != nullptr) {
        zwp_virtual_keyboard_v1_destroy(keyboard_);
    }
    if (inputClient_ != nullptr) {
        wl_display_disconnect(inputClient_);
    }
}

bool SwayCompositor::Start(int timeoutMs, bool withOutput)
{
    std::string config;
    std::string outputs = std::string("WLR_HEADLESS_OUTPUTS=") + (withOutput ? "1" : "0");
    // The order matters: the config is written only after Prepare succeeded, and its path is
    // assigned inside the condition just before Launch uses it. The variables make wlroots run
    // without a screen, input devices or a GPU.
    if (!process_.Prepare() || (config = process_.WriteFile("config", Config())).empty() ||
        !process_.Launch({FindProgram("sway"), "-c", config},
                         {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman", outputs})) {
        error_ = process_.Error().empty() ? "cannot hand the runtime folder to " + std::string(kUser) : process_.Error();
        return false;
    }
    const std::string& runtimeDir = process_.RuntimeDir();
    // The deadline is checked between rounds only; a swaymsg or grim already started is waited
    // for, so Start can take longer than timeoutMs.
    long long deadline = NowMs() + timeoutMs;
    while (NowMs() < deadline) {
        // A sway that has died will never answer, so its output is reported now and not after the
        // whole timeout.
        if (!process_.Running()) {
            error_ = "sway ended at start:\n" + process_.Error();
            return false;
        }
        for (const auto& entry : std::filesystem::directory_iterator(runtimeDir)) {
            std::string name = entry.path().filename().string();
            // Takes wayland-1 but not wayland-1.lock, the lock file libwayland puts beside the
            // socket.
            if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos) {
                socket_ = name;
            } else if (name.rfind("sway-ipc.", 0) == 0) {
                // The full path, as swaymsg -s wants it; the Wayland socket is kept by name, since
                // clients look it up under XDG_RUNTIME_DIR.
                ipcSocket_ = entry.path().string();
            }
        }
        // Ready once it answers and its background shows (without an output, once it answers).
        std::string probe = runtimeDir + "/probe.png";
        // Sway's nop changes nothing, so its success shows only that the IPC socket is served. The
        // sockets can appear in different rounds, hence the checks before it.
        bool answers = !socket_.empty() && !ipcSocket_.empty() && Command("nop");
        if (answers && !withOutput) {
            return true;
        }
        if (answers && Screenshot(probe)) {
            Picture picture = ReadPicture(probe);
            // The bottom left pixel has the configured colour only once swaybg has drawn; before
            // that a screenshot can succeed and show something else.
            if (!picture.pixels.empty() && picture.At(0, picture.height - 1) == kBackground) {
                return true;
            }
        }
        usleep(20000);
    }
    error_ = "sway did not get ready";
    return false;
}

// The socket names stay set, so Environment still points clients at the compositor that is gone.
void SwayCompositor::Kill()
{
    process_.Kill();
}

std::vector<std::string> SwayCompositor::Environment() const
{
    return {"XDG_RUNTIME_DIR=" + process_.RuntimeDir(), "WAYLAND_DISPLAY=" + socket_, "SWAYSOCK=" + ipcSocket_, "DISPLAY"};
}

bool SwayCompositor::Command(const std::string& command)
{
    // The socket is given with -s, so no SWAYSOCK is needed in the environment. swaymsg exits with
    // an error when sway rejects the command, which makes the result false.
    ChildOutcome outcome = RunProgram({FindProgram("swaymsg"), "-s", ipcSocket_, command}, {}, 5000);
    return outcome.exitStatus == 0;
}

bool SwayCompositor::Screenshot(const std::string& path)
{
    // grim is a Wayland client itself and finds this sway through Environment, so socket_ must be
    // known first.
    ChildOutcome outcome = RunProgram({FindProgram("grim"), path}, Environment(), 5000);
    return outcome.exitStatus == 0;
}

// Opens the input connection once, for AddPointer and AddKeyboard to share. The socket path is
// built from the runtime folder of process_, so the test's own XDG_RUNTIME_DIR does not matter.
bool SwayCompositor::Connect()
{
    if (inputClient_ != nullptr) {
        return true;
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s/%s", process_.RuntimeDir().c_str(), socket_.c_str());
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        return false;
    }
    // From here on the descriptor belongs to the display, which closes it on disconnect; only the
    // failed connect above closes it by hand.
    inputClient_ = wl_display_connect_to_fd(fd);
    if (inputClient_ == nullptr) {
        return false;
    }
    wl_registry* registry = wl_display_get_registry(inputClient_);
    wl_registry_add_listener(registry, &kRegistryListener, &bound_);
    // The compositor announces its globals before it answers the roundtrip, so bound_ is filled
    // when this returns.
    return wl_display_roundtrip(inputClient_) >= 0;
}

bool SwayCompositor::AddPointer()
{
    if (!Connect() || bound_.pointers == nullptr) {
        return false;
    }
    zwlr_virtual_pointer_manager_v1_create_virtual_pointer(bound_.pointers, bound_.seat);
    // Waits until sway has handled the request, so the seat has its pointer when the test goes on.
    // The device lasts until the destructor disconnects.
    return wl_display_roundtrip(inputClient_) >= 0;
}

// Compiles a US keymap, hands it to sway as text in a memory file and keeps the keyboard for
// PressKey. Unlike the pointer, it cannot do without a seat.
bool SwayCompositor::AddKeyboard()
{
    if (!Connect() || bound_.keyboards == nullptr || bound_.seat == nullptr) {
        return false;
    }
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_rule_names names{};
    names.layout = "us";
    xkb_keymap* keymap = context != nullptr ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    // The text is a separate allocation, so keymap and context can be released before it is used;
    // it is the caller's to free.
    char* text = keymap != nullptr ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
    if (keymap != nullptr) {
        xkb_keymap_unref(keymap);
    }
    if (context != nullptr) {
        xkb_context_unref(context);
    }
    if (text == nullptr) {
        return false;
    }
    // Counts the terminating zero, which belongs to the keymap text the compositor maps.
    size_t size = std::strlen(text) + 1;
    // A memory file has no path or file permissions to get in the way: sway receives the
    // descriptor itself, even when it runs as another user.
    int fd = memfd_create("keymap", MFD_CLOEXEC);
    bool written = fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size);
    free(text);
    if (!written) {
        if (fd >= 0) {
            close(fd);
        }
        return false;
    }
    keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(bound_.keyboards, bound_.seat);
    zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, static_cast<uint32_t>(size));
    // libwayland duplicated the descriptor when the request was queued, so this one can go before
    // the roundtrip sends it.
    close(fd);
    return wl_display_roundtrip(inputClient_) >= 0;
}

// Sends one full press and release; code is a Linux key code, without the 8 that XKB adds. Code 30
// gives "a" on the US layout, and "A" with shift. False until AddKeyboard has succeeded in making
// a keyboard.
bool SwayCompositor::PressKey(unsigned code, bool shift)
{
    if (keyboard_ == nullptr) {
        return false;
    }
    // Shift is the first modifier of the layout.
    uint32_t time = static_cast<uint32_t>(NowMs());
    zwp_virtual_keyboard_v1_modifiers(keyboard_, shift ? 1 : 0, 0, 0, 0);
    zwp_virtual_keyboard_v1_key(keyboard_, time, code, WL_KEYBOARD_KEY_STATE_PRESSED);
    zwp_virtual_keyboard_v1_key(keyboard_, time + 1, code, WL_KEYBOARD_KEY_STATE_RELEASED);
    // Clears Shift again, since the modifier state would otherwise hold for whatever is typed
    // next.
    zwp_virtual_keyboard_v1_modifiers(keyboard_, 0, 0, 0, 0);
    return wl_display_roundtrip(inputClient_) >= 0;
}

} // namespace kivo::test
