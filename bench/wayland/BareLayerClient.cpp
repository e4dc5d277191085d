// The least Wayland client that shows a layer surface: bind, a layer surface, its configure, one shm
// buffer, a commit with a frame callback. The floor the launcher's first frame is measured against;
// plain C calls, as a C client would make them.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstring>

#include "hosted/wayland/layer-shell-client.h"

namespace {

// Used for the layer surface and for its buffer alike, so the two sizes agree.
constexpr int32_t kWidth = 132;
constexpr int32_t kHeight = 224;

// Filled in by the listeners through their data pointer. It lives in main's frame, which outlasts
// every dispatch.
struct Globals {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    bool configured = false;
};

// Runs once for each global the compositor announces and binds the three needed here by interface
// name; the others are passed over, and their pointers stay null if absent.
void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        globals->compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        globals->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
        globals->layerShell =
            static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1));
    }
}

// Empty but present, since libwayland calls through the listener's pointers and aborts on a null
// one.
void GlobalRemove(void*, wl_registry*, uint32_t) { }

// The serial must be acknowledged before a buffer is committed. The size the compositor proposes
// is ignored, and the buffer keeps the fixed size.
void Configure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t, uint32_t)
{
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    static_cast<Globals*>(data)->configured = true;
}

void Closed(void*, zwlr_layer_surface_v1*) { }

const wl_registry_listener kRegistryListener = {Global, GlobalRemove};
const zwlr_layer_surface_v1_listener kLayerListener = {Configure, Closed};

} // namespace

int main()
{
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    // The compositor announces its globals before it answers the roundtrip, so a pointer still
    // null after this means that the interface is not offered.
    wl_display_roundtrip(display);
    if (globals.compositor == nullptr || globals.shm == nullptr || globals.layerShell == nullptr) {
        return 1;
    }
    wl_surface* surface = wl_compositor_create_surface(globals.compositor);
    zwlr_layer_surface_v1* layer = zwlr_layer_shell_v1_get_layer_surface(globals.layerShell, surface, nullptr,
                                                                          ZWLR_LAYER_SHELL_V1_LAYER_TOP, "bare");
    zwlr_layer_surface_v1_add_listener(layer, &kLayerListener, &globals);
    zwlr_layer_surface_v1_set_size(layer, kWidth, kHeight);
    zwlr_layer_surface_v1_set_anchor(layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // This first commit carries no buffer on purpose: layer-shell answers it with a configure, and
    // a buffer attached before that is a protocol error.
    wl_surface_commit(surface);
    while (!globals.configured) {
        if (wl_display_dispatch(display) < 0) {
            return 1;
        }
    }

    // Four bytes a pixel: 132 * 4 = 528 bytes a row, and 528 * 224 = 118272 in all.
    constexpr int32_t stride = kWidth * 4;
    constexpr int32_t size = stride * kHeight;
    int fd = memfd_create("bare", MFD_CLOEXEC);
    // A new memfd is empty; without a length, writing to its mapping would raise SIGBUS.
    if (fd < 0 || ftruncate(fd, size) != 0) {
        return 1;
    }
    void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        return 1;
    }
    // Alpha and each colour get 0x80, which is valid for the premultiplied colours Wayland
    // expects.
    std::memset(pixels, 0x80, size);
    wl_shm_pool* pool = wl_shm_create_pool(globals.shm, fd, size);
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, kWidth, kHeight, stride, WL_SHM_FORMAT_ARGB8888);
    wl_surface_attach(surface, buffer, 0, 0);
    wl_surface_damage(surface, 0, 0, kWidth, kHeight);
    // The frame request belongs to the surface's pending state, so it has to come before the
    // commit that it is to report on.
    wl_surface_frame(surface);
    wl_surface_commit(surface);
    wl_display_flush(display);
    // Stays until it is killed, as the launcher does.
    while (wl_display_dispatch(display) >= 0) {
    }
    return 0;
}
