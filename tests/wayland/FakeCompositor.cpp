// A small compositor that misbehaves on purpose, for the launcher's start against it. It serves the
// Wayland socket NAME in XDG_RUNTIME_DIR in one of these modes:
//   no-output      no output: every layer surface is closed at its first commit, until SIGUSR1 adds one
//   closes-first   one output, but the first layer surface is closed before it is configured
//   huge           one output, and every layer surface is configured at 100000x100000
//   silent         takes connections and never answers
//   refuses        takes connections and closes them at once
//   rejects        one output, but binding the layer shell is a protocol error
//   keymap         one output and a keyboard whose keymap is the file KEYMAP: once a surface shows,
//                  it gets the keyboard and Tab and Enter are pressed on it
// It says "listening" on standard output once clients can connect, "client" for each that does,
// "output" for each output added,
// "buffer WxH" for each buffer committed to a surface and "keys" once the keys are pressed.
// Usage: fake_compositor MODE NAME [KEYMAP]
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <wayland-server.h>

#include "tests/wayland/layer-shell-server.h"

namespace {

enum class Mode { NoOutput, ClosesFirst, Huge, Keymap, Rejects };

struct Compositor {
    Mode mode = Mode::NoOutput;
    wl_display* display = nullptr;
    int outputs = 0;
    int layerSurfaces = 0;
    uint32_t serial = 0;
    std::string keymap;
    // The client's keyboard, once it asked for one, and whether it got the keys yet.
    wl_resource* keyboard = nullptr;
    bool pressed = false;
};

Compositor compositor;

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Surfaces: a pending buffer, shown (said) at commit and handed back at once; a layer role's first
// commit is answered with a configure or a close, as the mode says.
struct Surface {
    wl_resource* buffer = nullptr;
    wl_resource* layer = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    bool answered = false;
};

Surface& SurfaceOf(wl_resource* resource)
{
    return *static_cast<Surface*>(wl_resource_get_user_data(resource));
}

void DestroyResource(wl_client*, wl_resource* resource)
{
    wl_resource_destroy(resource);
}

void Attach(wl_client*, wl_resource* resource, wl_resource* buffer, int32_t, int32_t)
{
    SurfaceOf(resource).buffer = buffer;
}

void Ignore4(wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {}
void IgnoreObject(wl_client*, wl_resource*, wl_resource*) {}
void IgnoreInt(wl_client*, wl_resource*, int32_t) {}
void Ignore2(wl_client*, wl_resource*, int32_t, int32_t) {}

void Frame(wl_client* client, wl_resource* resource, uint32_t id)
{
    wl_resource* callback = wl_resource_create(client, &wl_callback_interface, 1, id);
    // Shown at once: the next frame may come.
    wl_callback_send_done(callback, 0);
    wl_resource_destroy(callback);
    (void)resource;
}

void AnswerLayer(Surface& surface)
{
    surface.answered = true;
    ++compositor.layerSurfaces;
    bool close = compositor.outputs == 0 || (compositor.mode == Mode::ClosesFirst && compositor.layerSurfaces == 1);
    if (close) {
        zwlr_layer_surface_v1_send_closed(surface.layer);
        return;
    }
    uint32_t width = surface.width != 0 ? surface.width : 1024;
    uint32_t height = surface.height != 0 ? surface.height : 768;
    if (compositor.mode == Mode::Huge) {
        width = 100000;
        height = 100000;
    }
    zwlr_layer_surface_v1_send_configure(surface.layer, ++compositor.serial, width, height);
}

// Tab and Enter, as Linux key codes.
constexpr uint32_t kKeys[] = {15, 28};

void PressKeys(wl_resource* surface)
{
    if (compositor.keyboard == nullptr || compositor.pressed) {
        return;
    }
    compositor.pressed = true;
    wl_array held;
    wl_array_init(&held);
    wl_keyboard_send_enter(compositor.keyboard, ++compositor.serial, surface, &held);
    wl_array_release(&held);
    for (uint32_t key : kKeys) {
        wl_keyboard_send_key(compositor.keyboard, ++compositor.serial, 0, key, WL_KEYBOARD_KEY_STATE_PRESSED);
        wl_keyboard_send_key(compositor.keyboard, ++compositor.serial, 0, key, WL_KEYBOARD_KEY_STATE_RELEASED);
    }
    Say("keys");
}

void Commit(wl_client*, wl_resource* resource)
{
    Surface& surface = SurfaceOf(resource);
    if (surface.layer != nullptr && !surface.answered) {
        AnswerLayer(surface);
    }
    if (surface.buffer != nullptr) {
        wl_shm_buffer* shm = wl_shm_buffer_get(surface.buffer);
        if (shm != nullptr) {
            Say("buffer " + std::to_string(wl_shm_buffer_get_width(shm)) + "x" + std::to_string(wl_shm_buffer_get_height(shm)));
        }
        wl_buffer_send_release(surface.buffer);
        surface.buffer = nullptr;
        PressKeys(resource);
    }
}

const struct wl_surface_interface kSurface = {DestroyResource, Attach, Ignore4, Frame, IgnoreObject, IgnoreObject, Commit,
                                              IgnoreInt, IgnoreInt, Ignore4, Ignore2};

void SurfaceGone(wl_resource* resource)
{
    Surface& surface = SurfaceOf(resource);
    // A layer that outlives its surface (a client that goes, in whatever order) finds none.
    if (surface.layer != nullptr) {
        wl_resource_set_user_data(surface.layer, nullptr);
    }
    delete &surface;
}

void CreateSurface(wl_client* client, wl_resource* resource, uint32_t id)
{
    wl_resource* surface = wl_resource_create(client, &wl_surface_interface, wl_resource_get_version(resource), id);
    wl_resource_set_implementation(surface, &kSurface, new Surface, SurfaceGone);
}

const struct wl_region_interface kRegion = {DestroyResource, Ignore4, Ignore4};

void CreateRegion(wl_client* client, wl_resource* resource, uint32_t id)
{
    wl_resource* region = wl_resource_create(client, &wl_region_interface, wl_resource_get_version(resource), id);
    wl_resource_set_implementation(region, &kRegion, nullptr, nullptr);
}

const struct wl_compositor_interface kCompositor = {CreateSurface, CreateRegion};

void BindCompositor(wl_client* client, void*, uint32_t version, uint32_t id)
{
    wl_resource* resource = wl_resource_create(client, &wl_compositor_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(resource, &kCompositor, nullptr, nullptr);
}

// The layer surface's requests: the size is kept for the configure, the rest is taken as it comes.
Surface* LayerSurface(wl_resource* resource)
{
    return static_cast<Surface*>(wl_resource_get_user_data(resource));
}

void SetSize(wl_client*, wl_resource* resource, uint32_t width, uint32_t height)
{
    if (Surface* surface = LayerSurface(resource)) {
        surface->width = width;
        surface->height = height;
    }
}

void SetAnchor(wl_client*, wl_resource*, uint32_t) {}
void SetZone(wl_client*, wl_resource*, int32_t) {}
void SetMargin(wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {}
void SetKeyboard(wl_client*, wl_resource*, uint32_t) {}
void GetPopup(wl_client*, wl_resource*, wl_resource*) {}
void AckConfigure(wl_client*, wl_resource*, uint32_t) {}

const struct zwlr_layer_surface_v1_interface kLayerSurface = {SetSize, SetAnchor, SetZone, SetMargin, SetKeyboard,
                                                             GetPopup, AckConfigure, DestroyResource};

// A surface that goes first leaves its layer without one.
void LayerGone(wl_resource* resource)
{
    if (Surface* surface = LayerSurface(resource)) {
        surface->layer = nullptr;
    }
}

void GetLayerSurface(wl_client* client, wl_resource* resource, uint32_t id, wl_resource* surfaceResource, wl_resource*,
                     uint32_t, const char*)
{
    Surface& surface = SurfaceOf(surfaceResource);
    wl_resource* layer = wl_resource_create(client, &zwlr_layer_surface_v1_interface, wl_resource_get_version(resource), id);
    wl_resource_set_implementation(layer, &kLayerSurface, &surface, LayerGone);
    surface.layer = layer;
    surface.answered = false;
}

const struct zwlr_layer_shell_v1_interface kLayerShell = {GetLayerSurface, DestroyResource};

void BindLayerShell(wl_client* client, void*, uint32_t version, uint32_t id)
{
    wl_resource* resource = wl_resource_create(client, &zwlr_layer_shell_v1_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(resource, &kLayerShell, nullptr, nullptr);
    if (compositor.mode == Mode::Rejects) {
        wl_resource_post_error(resource, 0, "this client may not have layers");
    }
}

const struct wl_output_interface kOutput = {DestroyResource};

void BindOutput(wl_client* client, void*, uint32_t version, uint32_t id)
{
    wl_resource* resource = wl_resource_create(client, &wl_output_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(resource, &kOutput, nullptr, nullptr);
    wl_output_send_geometry(resource, 0, 0, 300, 200, WL_OUTPUT_SUBPIXEL_UNKNOWN, "kivo", "fake", WL_OUTPUT_TRANSFORM_NORMAL);
    wl_output_send_mode(resource, WL_OUTPUT_MODE_CURRENT | WL_OUTPUT_MODE_PREFERRED, 1024, 768, 60000);
    if (version >= 2) {
        wl_output_send_scale(resource, 1);
        wl_output_send_done(resource);
    }
}

// The seat: a keyboard with the keymap the mode was given, a pointer that never moves.
void KeyboardGone(wl_resource* resource)
{
    if (compositor.keyboard == resource) {
        compositor.keyboard = nullptr;
    }
}

const struct wl_keyboard_interface kKeyboard = {DestroyResource};
void SetCursor(wl_client*, wl_resource*, uint32_t, wl_resource*, int32_t, int32_t) {}

const struct wl_pointer_interface kPointer = {SetCursor, DestroyResource};

void GetPointer(wl_client* client, wl_resource* resource, uint32_t id)
{
    wl_resource* pointer = wl_resource_create(client, &wl_pointer_interface, wl_resource_get_version(resource), id);
    wl_resource_set_implementation(pointer, &kPointer, nullptr, nullptr);
}

void GetKeyboard(wl_client* client, wl_resource* resource, uint32_t id)
{
    wl_resource* keyboard = wl_resource_create(client, &wl_keyboard_interface, wl_resource_get_version(resource), id);
    wl_resource_set_implementation(keyboard, &kKeyboard, nullptr, KeyboardGone);
    int fd = memfd_create("keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, compositor.keymap.data(), compositor.keymap.size()) != static_cast<ssize_t>(compositor.keymap.size())) {
        std::perror("fake_compositor: keymap");
        return;
    }
    wl_keyboard_send_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, static_cast<uint32_t>(compositor.keymap.size()));
    close(fd);
    compositor.keyboard = keyboard;
}

void GetTouch(wl_client*, wl_resource*, uint32_t) {}

const struct wl_seat_interface kSeat = {GetPointer, GetKeyboard, GetTouch, DestroyResource};

void BindSeat(wl_client* client, void*, uint32_t version, uint32_t id)
{
    wl_resource* resource = wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(resource, &kSeat, nullptr, nullptr);
    wl_seat_send_capabilities(resource, WL_SEAT_CAPABILITY_KEYBOARD | WL_SEAT_CAPABILITY_POINTER);
}

bool ReadKeymap(const char* path)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char chunk[65536];
    ssize_t got = 0;
    while ((got = read(fd, chunk, sizeof chunk)) > 0) {
        compositor.keymap.append(chunk, static_cast<size_t>(got));
    }
    close(fd);
    return got == 0;
}

void AddOutput()
{
    wl_global_create(compositor.display, &wl_output_interface, 2, nullptr, BindOutput);
    ++compositor.outputs;
    Say("output");
}

void ClientCame(wl_listener*, void*)
{
    Say("client");
}

wl_listener clientCame = {{}, ClientCame};

int OnSignal(int, void*)
{
    AddOutput();
    return 0;
}

// The modes that never speak Wayland: a plain socket at the name.
int Listen(const std::string& name)
{
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s/%s", folder != nullptr ? folder : "/tmp", name.c_str());
    int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    unlink(address.sun_path);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 16) != 0) {
        return -1;
    }
    return listener;
}

int ServeMute(const std::string& name, bool closeAtOnce)
{
    int listener = Listen(name);
    if (listener < 0) {
        std::perror("fake_compositor: listen");
        return 1;
    }
    Say("listening");
    std::vector<int> kept;
    for (;;) {
        int client = accept(listener, nullptr, nullptr);
        if (client < 0) {
            continue;
        }
        Say("client");
        if (closeAtOnce) {
            close(client);
        } else {
            kept.push_back(client);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: fake_compositor no-output|closes-first|huge|silent|refuses|rejects|keymap NAME [KEYMAP]\n");
        return 2;
    }
    std::string mode = argv[1];
    if (mode == "silent" || mode == "refuses") {
        return ServeMute(argv[2], mode == "refuses");
    }
    if (mode == "no-output") {
        compositor.mode = Mode::NoOutput;
    } else if (mode == "closes-first") {
        compositor.mode = Mode::ClosesFirst;
    } else if (mode == "huge") {
        compositor.mode = Mode::Huge;
    } else if (mode == "rejects") {
        compositor.mode = Mode::Rejects;
    } else if (mode == "keymap" && argc == 4 && ReadKeymap(argv[3])) {
        compositor.mode = Mode::Keymap;
    } else {
        std::fprintf(stderr, "fake_compositor: no mode %s\n", mode.c_str());
        return 2;
    }
    compositor.display = wl_display_create();
    if (compositor.display == nullptr || wl_display_add_socket(compositor.display, argv[2]) != 0) {
        std::fprintf(stderr, "fake_compositor: cannot serve %s\n", argv[2]);
        return 1;
    }
    wl_display_add_client_created_listener(compositor.display, &clientCame);
    wl_display_init_shm(compositor.display);
    wl_global_create(compositor.display, &wl_compositor_interface, 4, nullptr, BindCompositor);
    wl_global_create(compositor.display, &zwlr_layer_shell_v1_interface, 4, nullptr, BindLayerShell);
    if (compositor.mode != Mode::NoOutput) {
        AddOutput();
    }
    if (compositor.mode == Mode::Keymap) {
        wl_global_create(compositor.display, &wl_seat_interface, 5, nullptr, BindSeat);
    }
    wl_event_loop_add_signal(wl_display_get_event_loop(compositor.display), SIGUSR1, OnSignal, nullptr);
    Say("listening");
    wl_display_run(compositor.display);
    wl_display_destroy(compositor.display);
    return 0;
}
