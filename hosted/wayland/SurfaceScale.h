// The scale a surface is drawn at, and how the compositor learns it: what the compositor prefers for
// the surface where it says so, else the outputs the surface entered, else the output it was made for.
#pragma once

#include <cstdint>
#include <vector>

#include "hosted/render/Canvas.h"
#include "hosted/render/ScaleFactor.h"
#include "hosted/wayland/LayerPlacement.h"

struct wl_output;
struct wl_registry;
struct wl_surface;
struct wp_fractional_scale_v1;
struct wp_viewport;

namespace kivo {

class WaylandWindow;
struct WaylandConnection;

// Binds the globals a fractional scale needs (the fractional-scale manager and the viewporter) when
// `interface` is one of them.
void BindScaleGlobal(WaylandConnection& connection, wl_registry* registry, uint32_t name, const char* interface);
void DestroyScaleGlobals(WaylandConnection& connection);

// The scale for a surface that has entered no output and heard no preference: KIVO_SCALE, else the
// output measured at start while it is there, else the sharpest output's; 1 without outputs.
ScaleFactor FallbackScale(const WaylandConnection& connection);
// Takes `scale` for the connection: the screen's size in device pixels follows it.
void SetConnectionScale(WaylandConnection& connection, ScaleFactor scale);

// Device pixels at `scale` as surface units: the toolkit gives edges nearest to the units' edges, so
// they come back exactly.
Rect ToUnits(Rect device, ScaleFactor scale);
// Where a layer surface for `units` stands: its anchor, margins and size in surface units as they
// are, and its place and buffer size in device pixels at `scale`, round(size x scale).
LayerPlacement PlaceScaled(Rect units, const WaylandConnection& connection, ScaleFactor scale);

class SurfaceScale {
public:
    SurfaceScale() = default;
    ~SurfaceScale() { Detach(); }
    SurfaceScale(const SurfaceScale&) = delete;
    SurfaceScale& operator=(const SurfaceScale&) = delete;

    // Follows what the compositor says about `surface`, telling `window` of every change. A
    // fractional scale is taken only where the viewporter can show it, and never under KIVO_SCALE.
    void Attach(WaylandConnection& connection, wl_surface* surface, WaylandWindow* window);
    // Forgets the surface, before it is destroyed.
    void Detach();
    // The scale the surface should be drawn at now.
    ScaleFactor Wanted() const;
    // Tells the compositor, with the surface's next commit, that its buffers are `scale` times its
    // size of width x height surface units.
    void Apply(int32_t width, int32_t height, ScaleFactor scale);

    // The listeners' work, public for the C callbacks.
    void Entered(wl_output* output);
    void Left(wl_output* output);
    // Forgets an output that is going, without a word to the window: the outputs are not settled yet.
    void Forget(wl_output* output);
    void PreferredFraction(uint32_t per120);
    void PreferredWhole(int32_t scale);

private:
    void Changed();

    WaylandConnection* connection_ = nullptr;
    wl_surface* surface_ = nullptr;
    WaylandWindow* window_ = nullptr;
    wp_fractional_scale_v1* fraction_ = nullptr;
    wp_viewport* viewport_ = nullptr;
    std::vector<wl_output*> entered_;
    // What the compositor prefers; 0 until it says.
    uint32_t preferredPer120_ = 0;
    int32_t preferredWhole_ = 0;
};

} // namespace kivo
