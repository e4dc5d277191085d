// What the Wayland display and its windows share: the connection, the globals, the outputs, the
// input and the events waiting for the toolkit.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "hosted/display/Display.h"
#include "hosted/render/ScaleFactor.h"
#include "hosted/wayland/WaylandInput.h"

struct wl_compositor;
struct wl_display;
struct wl_output;
struct wl_registry;
struct wl_shm;
struct wl_surface;
struct wp_fractional_scale_manager_v1;
struct wp_viewporter;
struct xdg_activation_v1;
struct xdg_wm_base;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;

namespace kivo {

class EventWait;
class WaylandWindow;
struct WaylandConnection;

struct WaylandOutput {
    WaylandConnection* connection = nullptr;
    wl_output* output = nullptr;
    uint32_t name = 0;
    int32_t modeWidth = 0;
    int32_t modeHeight = 0;
    int32_t transform = 0;
    int32_t scale = 1;
    // The size in surface units: the mode turned as the output is, divided by its scale.
    int32_t LogicalWidth() const;
    int32_t LogicalHeight() const;
};

// A layer surface and what the compositor last told it; kept apart from any window, since the first
// one is made before there is a window, to learn the size of the output the compositor chooses.
struct LayerRole {
    WaylandConnection* connection = nullptr;
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    bool configured = false;
    // The compositor took it away, configured or not.
    bool closed = false;
    uint32_t serial = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    // Set when a window shows through this role; the compositor's close then reaches it.
    WaylandWindow* window = nullptr;
};

struct WaylandConnection {
    wl_display* display = nullptr;
    // The one wait of the process: every wait for the compositor goes through it, so that a stop
    // signal ends it wherever it comes.
    EventWait* wait = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    uint32_t compositorVersion = 0;
    wl_shm* shm = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    uint32_t layerShellVersion = 0;
    xdg_wm_base* wmBase = nullptr;
    // What a window ends the desktop's startup with, where the compositor has it.
    xdg_activation_v1* activation = nullptr;
    wp_fractional_scale_manager_v1* fractionalScale = nullptr;
    wp_viewporter* viewporter = nullptr;
    std::vector<std::unique_ptr<WaylandOutput>> outputs;
    // How many outputs were ever announced, so that a new one is told from those that went.
    uint32_t outputsAdded = 0;
    // Set when an output is announced, for a wait for one.
    bool outputCame = false;
    WaylandInput input;
    std::deque<DisplayEvent> events;
    std::vector<WaylandWindow*> windows;
    // Device pixels per surface unit, and the screen in surface units and in device pixels.
    ScaleFactor scale;
    int32_t logicalWidth = 0;
    int32_t logicalHeight = 0;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    // KIVO_SCALE, 0 when unset; the registry name of the output measured at start, 0 when unknown.
    int32_t scaleSetting = 0;
    uint32_t measuredOutput = 0;
    // The layer surface that measured the output, for the first window to take.
    std::unique_ptr<LayerRole> spare;

    // The input watches what it waits for through `wait`.
    explicit WaylandConnection(EventWait& wait) : input(wait) {}
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;
};

// How a wait for the compositor ended: what was waited for came, a stop signal came (it stays kept
// for the loop), the deadline passed, or the connection is gone.
enum class Answer { Came, Stop, Late, Lost };

// How long a compositor may stay silent at start before it counts as not there.
constexpr int32_t kStartAnswerMs = 2000;

// Reads what the compositor sent into the queue, waiting at most until deadlineMs (-1: without limit)
// through the connection's wait. Came when something was read or the wait ended without it.
Answer ReadEvents(WaylandConnection& connection, int64_t deadlineMs);
// Dispatches what is queued; when nothing is, reads once (as ReadEvents) and dispatches that. Late
// once the deadline has passed.
Answer DispatchOnce(WaylandConnection& connection, int64_t deadlineMs);

// Dispatches until done() holds (Came), or the wait ends otherwise.
template <typename Done>
Answer WaitUntil(WaylandConnection& connection, Done done, int64_t deadlineMs)
{
    Answer answer = Answer::Came;
    while (!done() && answer == Answer::Came) {
        answer = DispatchOnce(connection, deadlineMs);
    }
    return done() ? Answer::Came : answer;
}

// Waits until the compositor has answered everything asked before.
Answer RoundTrip(WaylandConnection& connection, int64_t deadlineMs);

// Binds the globals the display uses, after one round trip that the compositor must answer within
// kStartAnswerMs.
Answer BindGlobals(WaylandConnection& connection);

// A new layer surface on the top layer of the output the compositor chooses; null when it cannot be made.
std::unique_ptr<LayerRole> MakeLayerRole(WaylandConnection& connection);
void DestroyLayerRole(LayerRole& role);

// Asks for a layer surface over the whole output (kept as the spare) and reads the outputs' modes and
// scales, in one more round trip, and waits for the surface's configure. A surface the compositor
// closes before it is asked for again once an output comes: without one the start waits for it.
Answer MeasureScreen(WaylandConnection& connection);

// Settles the scale (KIVO_SCALE, else the output's) and the screen's size from the measure: "", or
// why there is no screen to use.
std::string SettleScreen(WaylandConnection& connection);

// Says on standard error that the compositor is gone (or refused a request) and ends the process
// with status 1: without its connection the program can show nothing and hear nothing.
[[noreturn]] void EndOnLostConnection(wl_display* display);

// What KIVO_SCALE asks for: 1 to 4, or 0 when it is unset or anything else.
int32_t ParseScale(const char* value);

} // namespace kivo
