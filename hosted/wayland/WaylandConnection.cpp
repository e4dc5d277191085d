// The connection's globals and outputs, and the measure of the screen the compositor gives.
#include "hosted/wayland/WaylandConnection.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <wayland-client.h>

#include "hosted/display/EventWait.h"
#include "hosted/wayland/layer-shell-client.h"
#include "hosted/wayland/SurfaceScale.h"
#include "hosted/wayland/WaylandWindow.h"
#include "hosted/wayland/xdg-activation-v1-client.h"
#include "hosted/wayland/xdg-shell-client.h"

namespace kivo {
namespace {

void OutputGeometry(void* data, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t transform)
{
    static_cast<WaylandOutput*>(data)->transform = transform;
}

void OutputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t)
{
    if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
        auto* output = static_cast<WaylandOutput*>(data);
        output->modeWidth = width;
        output->modeHeight = height;
    }
}

// A scale that changed may change the windows'; a new mode moves a layer surface anchored to the
// output's far edge.
void OutputDone(void* data, wl_output*)
{
    auto* output = static_cast<WaylandOutput*>(data);
    for (WaylandWindow* window : output->connection->windows) {
        window->FollowScale();
        window->OutputChanged(*output);
    }
}

void OutputScale(void* data, wl_output*, int32_t factor)
{
    static_cast<WaylandOutput*>(data)->scale = std::max(1, factor);
}

void OutputName(void*, wl_output*, const char*) {}
void OutputDescription(void*, wl_output*, const char*) {}

const wl_output_listener kOutputListener = {OutputGeometry, OutputMode, OutputDone, OutputScale, OutputName, OutputDescription};

void Ping(void*, xdg_wm_base* base, uint32_t serial)
{
    xdg_wm_base_pong(base, serial);
}

const xdg_wm_base_listener kWmBaseListener = {Ping};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    auto& connection = *static_cast<WaylandConnection*>(data);
    auto bind = [&](const wl_interface& wanted, uint32_t highest) {
        return wl_registry_bind(registry, name, &wanted, std::min(version, highest));
    };
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && connection.compositor == nullptr) {
        // Version 4 damages in buffer pixels, which stay exact at every scale; 6 tells the scale the
        // compositor prefers for a surface, where the library this runs with knows that version.
        uint32_t highest = std::min<uint32_t>(6, static_cast<uint32_t>(wl_compositor_interface.version));
        connection.compositorVersion = std::min(version, highest);
        connection.compositor = static_cast<wl_compositor*>(bind(wl_compositor_interface, highest));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && connection.shm == nullptr) {
        connection.shm = static_cast<wl_shm*>(bind(wl_shm_interface, 1));
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0 && connection.layerShell == nullptr) {
        // Version 4 lets the surface take the keyboard on demand.
        connection.layerShellVersion = std::min<uint32_t>(version, 4);
        connection.layerShell = static_cast<zwlr_layer_shell_v1*>(bind(zwlr_layer_shell_v1_interface, 4));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0 && connection.wmBase == nullptr) {
        connection.wmBase = static_cast<xdg_wm_base*>(bind(xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(connection.wmBase, &kWmBaseListener, nullptr);
    } else if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0 && connection.activation == nullptr) {
        connection.activation = static_cast<xdg_activation_v1*>(bind(xdg_activation_v1_interface, 1));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        auto* output = new (std::nothrow) WaylandOutput;
        if (output == nullptr) {
            return;
        }
        output->connection = &connection;
        output->name = name;
        output->output = static_cast<wl_output*>(bind(wl_output_interface, 2));
        wl_output_add_listener(output->output, &kOutputListener, output);
        connection.outputs.emplace_back(output);
        ++connection.outputsAdded;
        connection.outputCame = true;
        for (WaylandWindow* window : connection.windows) {
            window->OutputAdded();
        }
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0) {
        connection.input.BindSeat(connection, registry, name, version);
    } else {
        BindScaleGlobal(connection, registry, name, interface);
    }
}

void GlobalRemove(void* data, wl_registry*, uint32_t name)
{
    auto& connection = *static_cast<WaylandConnection*>(data);
    std::erase_if(connection.outputs, [&connection, name](const std::unique_ptr<WaylandOutput>& output) {
        if (output->name == name) {
            for (WaylandWindow* window : connection.windows) {
                window->OutputRemoved(output->output);
            }
            wl_output_destroy(output->output);
            return true;
        }
        return false;
    });
    for (WaylandWindow* window : connection.windows) {
        window->FollowScale();
    }
}

const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

void LayerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height)
{
    auto* role = static_cast<LayerRole*>(data);
    role->serial = serial;
    role->width = width;
    role->height = height;
    // A window acknowledges at once and keeps its size; the measuring surface acknowledges with its
    // first buffer, when the window takes it.
    role->configured = true;
    if (role->window != nullptr) {
        zwlr_layer_surface_v1_ack_configure(layer, serial);
        role->window->LayerConfigured();
    }
}

// The compositor's own doing (its output went), not the user's: the window stays.
void LayerClosed(void* data, zwlr_layer_surface_v1*)
{
    auto* role = static_cast<LayerRole*>(data);
    role->closed = true;
    if (role->window != nullptr) {
        role->window->LayerClosed();
    }
}

const zwlr_layer_surface_v1_listener kLayerListener = {LayerConfigure, LayerClosed};

void SyncDone(void* data, wl_callback* callback, uint32_t)
{
    *static_cast<bool*>(data) = true;
    wl_callback_destroy(callback);
}

const wl_callback_listener kSyncListener = {SyncDone};

// The largest side of a screen, in surface units, that the windows' sizes and positions are sure to fit.
constexpr uint32_t kLargestSide = 16384;

const char* CompositorName()
{
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return name != nullptr && *name != '\0' ? name : "wayland-0";
}

// Asks for the measuring surface and waits until the compositor configures or closes it.
Answer AskForMeasure(WaylandConnection& connection)
{
    connection.outputCame = false;
    connection.spare = MakeLayerRole(connection);
    if (connection.spare == nullptr) {
        // Short of memory: the outputs' modes alone measure it.
        return RoundTrip(connection, DeadlineAfter(kStartAnswerMs));
    }
    LayerRole& spare = *connection.spare;
    zwlr_layer_surface_v1_set_size(spare.layer, 0, 0);
    zwlr_layer_surface_v1_set_anchor(spare.layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                      ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // The whole output, whatever panels keep for themselves.
    zwlr_layer_surface_v1_set_exclusive_zone(spare.layer, -1);
    wl_surface_commit(spare.surface);
    // The outputs' modes and the surface's configure come back in the same trip. A compositor may
    // hold the configure back until it has an output for the surface: that wait has no limit.
    Answer answer = RoundTrip(connection, DeadlineAfter(kStartAnswerMs));
    if (answer != Answer::Came) {
        return answer;
    }
    return WaitUntil(connection, [&spare] { return spare.configured || spare.closed; }, -1);
}

// The output whose size in surface units is the one measured, when exactly one has it.
const WaylandOutput* OutputOfSize(const WaylandConnection& connection, uint32_t width, uint32_t height)
{
    const WaylandOutput* found = nullptr;
    for (const auto& output : connection.outputs) {
        if (static_cast<uint32_t>(output->LogicalWidth()) == width && static_cast<uint32_t>(output->LogicalHeight()) == height) {
            if (found != nullptr) {
                return nullptr;
            }
            found = output.get();
        }
    }
    return found;
}

} // namespace

int32_t WaylandOutput::LogicalWidth() const
{
    // Odd transforms turn the output a quarter.
    return ((transform & 1) != 0 ? modeHeight : modeWidth) / std::max(1, scale);
}

int32_t WaylandOutput::LogicalHeight() const
{
    return ((transform & 1) != 0 ? modeWidth : modeHeight) / std::max(1, scale);
}

WaylandConnection::~WaylandConnection()
{
    if (spare != nullptr) {
        DestroyLayerRole(*spare);
    }
    for (auto& output : outputs) {
        wl_output_destroy(output->output);
    }
    if (layerShell != nullptr) {
        zwlr_layer_shell_v1_destroy(layerShell);
    }
    if (wmBase != nullptr) {
        xdg_wm_base_destroy(wmBase);
    }
    if (activation != nullptr) {
        xdg_activation_v1_destroy(activation);
    }
    DestroyScaleGlobals(*this);
    if (shm != nullptr) {
        wl_shm_destroy(shm);
    }
    if (compositor != nullptr) {
        wl_compositor_destroy(compositor);
    }
    if (registry != nullptr) {
        wl_registry_destroy(registry);
    }
}

Answer ReadEvents(WaylandConnection& connection, int64_t deadlineMs)
{
    wl_display* display = connection.display;
    while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0) {
            return Answer::Lost;
        }
    }
    // Everything asked for is sent before the wait; a full socket is sent on as it drains.
    short wanted = POLLIN;
    if (wl_display_flush(display) < 0) {
        if (errno != EAGAIN) {
            wl_display_cancel_read(display);
            return Answer::Lost;
        }
        wanted |= POLLOUT;
    }
    WakeUp woken = connection.wait->WaitFor(wl_display_get_fd(display), wanted, deadlineMs);
    if (woken.why == Wake::Ready && (woken.shown & (POLLIN | POLLHUP | POLLERR)) != 0) {
        // A closed socket reads as an error here.
        return wl_display_read_events(display) < 0 ? Answer::Lost : Answer::Came;
    }
    wl_display_cancel_read(display);
    switch (woken.why) {
    case Wake::Stop:
        return Answer::Stop;
    case Wake::Failed:
        return Answer::Lost;
    default:
        return Answer::Came;
    }
}

Answer DispatchOnce(WaylandConnection& connection, int64_t deadlineMs)
{
    wl_display* display = connection.display;
    int dispatched = wl_display_dispatch_pending(display);
    if (dispatched != 0) {
        return dispatched < 0 ? Answer::Lost : Answer::Came;
    }
    Answer answer = ReadEvents(connection, deadlineMs);
    if (answer != Answer::Came) {
        return answer;
    }
    if (wl_display_dispatch_pending(display) < 0) {
        return Answer::Lost;
    }
    return deadlineMs >= 0 && MonotonicMs() >= deadlineMs ? Answer::Late : Answer::Came;
}

Answer RoundTrip(WaylandConnection& connection, int64_t deadlineMs)
{
    bool done = false;
    wl_callback* callback = wl_display_sync(connection.display);
    if (callback == nullptr) {
        return Answer::Lost;
    }
    wl_callback_add_listener(callback, &kSyncListener, &done);
    Answer answer = WaitUntil(connection, [&done] { return done; }, deadlineMs);
    if (!done) {
        // Its answer, if it ever comes, finds no listener.
        wl_callback_destroy(callback);
    }
    return answer;
}

Answer BindGlobals(WaylandConnection& connection)
{
    connection.registry = wl_display_get_registry(connection.display);
    if (connection.registry == nullptr) {
        return Answer::Lost;
    }
    wl_registry_add_listener(connection.registry, &kRegistryListener, &connection);
    return RoundTrip(connection, DeadlineAfter(kStartAnswerMs));
}

std::unique_ptr<LayerRole> MakeLayerRole(WaylandConnection& connection)
{
    std::unique_ptr<LayerRole> role(new (std::nothrow) LayerRole);
    if (role == nullptr) {
        return nullptr;
    }
    role->connection = &connection;
    role->surface = wl_compositor_create_surface(connection.compositor);
    role->layer = zwlr_layer_shell_v1_get_layer_surface(connection.layerShell, role->surface, nullptr,
                                                        ZWLR_LAYER_SHELL_V1_LAYER_TOP, "kivo");
    zwlr_layer_surface_v1_add_listener(role->layer, &kLayerListener, role.get());
    return role;
}

void DestroyLayerRole(LayerRole& role)
{
    zwlr_layer_surface_v1_destroy(role.layer);
    wl_surface_destroy(role.surface);
    role.layer = nullptr;
    role.surface = nullptr;
}

Answer MeasureScreen(WaylandConnection& connection)
{
    if (connection.layerShell == nullptr) {
        return RoundTrip(connection, DeadlineAfter(kStartAnswerMs));
    }
    bool told = false;
    for (;;) {
        Answer answer = AskForMeasure(connection);
        if (answer != Answer::Came || connection.spare == nullptr || connection.spare->configured) {
            return answer;
        }
        // Closed before it was configured: no output takes it. It is asked for again when one comes,
        // not before, so that a compositor that closes every surface is not asked without end.
        DestroyLayerRole(*connection.spare);
        connection.spare.reset();
        if (!connection.outputCame) {
            if (!told) {
                std::fprintf(stderr, "kivo: the Wayland compositor %s has no output for the window; it shows when one comes\n",
                             CompositorName());
                told = true;
            }
            answer = WaitUntil(connection, [&connection] { return connection.outputCame; }, -1);
            if (answer != Answer::Came) {
                return answer;
            }
        }
    }
}

std::string SettleScreen(WaylandConnection& connection)
{
    uint32_t width = connection.spare != nullptr ? connection.spare->width : 0;
    uint32_t height = connection.spare != nullptr ? connection.spare->height : 0;
    const WaylandOutput* output = OutputOfSize(connection, width, height);
    if (output == nullptr && !connection.outputs.empty() && width == 0) {
        output = connection.outputs.front().get();
        width = static_cast<uint32_t>(std::max(0, output->LogicalWidth()));
        height = static_cast<uint32_t>(std::max(0, output->LogicalHeight()));
    }
    if (width == 0 || height == 0) {
        return "the compositor names no output";
    }
    if (width > kLargestSide || height > kLargestSide) {
        return "the compositor's output measures " + std::to_string(width) + "x" + std::to_string(height) + ", more than " +
               std::to_string(kLargestSide) + " a side";
    }
    // Which output the compositor chose is known only by its size; when that does not tell, the
    // sharpest output's scale keeps text sharp everywhere.
    connection.scaleSetting = ParseScale(std::getenv("KIVO_SCALE"));
    connection.measuredOutput = output != nullptr ? output->name : 0;
    connection.logicalWidth = static_cast<int32_t>(width);
    connection.logicalHeight = static_cast<int32_t>(height);
    SetConnectionScale(connection, FallbackScale(connection));
    return "";
}

void EndOnLostConnection(wl_display* display)
{
    const char* name = CompositorName();
    if (wl_display_get_error(display) == EPROTO) {
        std::fprintf(stderr, "kivo: the Wayland compositor %s refused a request and ended the connection\n", name);
    } else {
        std::fprintf(stderr, "kivo: lost the connection to the Wayland compositor %s\n", name);
    }
    std::fflush(nullptr);
    _exit(1);
}

// The toolkit's reading of the setting, so that the screen is measured at the scale it draws at.
int32_t ParseScale(const char* value)
{
    if (value == nullptr) {
        return 0;
    }
    int32_t scale = 0;
    const char* end = value + std::strlen(value);
    auto [last, error] = std::from_chars(value, end, scale);
    return error == std::errc() && last == end && scale >= 1 && scale <= 4 ? scale : 0;
}

} // namespace kivo
