// A form's surface on the compositor: a layer surface placed at the form's bounds, or an ordinary
// toplevel where the compositor has no layers, fed from the canvas through shared-memory buffers.
#pragma once

#include <memory>
#include <string>

#include "hosted/wayland/LayerPlacement.h"
#include "hosted/wayland/ShmBuffers.h"
#include "hosted/wayland/SurfaceScale.h"
#include "hosted/wayland/WaylandConnection.h"

struct wl_callback;
struct xdg_surface;
struct xdg_toplevel;

namespace kivo {

class WaylandWindow : public DisplayWindow {
public:
    // Makes the surface for `request` and waits until the compositor has configured it; null when it
    // cannot be made. The connection must outlive the window.
    static std::unique_ptr<WaylandWindow> Create(WaylandConnection& connection, const WindowSpec& request);
    ~WaylandWindow() override;
    WaylandWindow(const WaylandWindow&) = delete;
    WaylandWindow& operator=(const WaylandWindow&) = delete;

    Rect Visible() const override;
    void Present(const Canvas& canvas, Rect area) override;
    // An ordinary window asks the compositor to move it; a layer surface stays where it was placed.
    void BeginMove() override;
    // New buffers for the connection's scale now; the window keeps its size in surface units.
    void Resize(int32_t width, int32_t height) override;
    // A layer surface stands where it was anchored; the compositor places a toplevel and never says where.
    bool KnowsPlace() const override { return toplevel_ == nullptr; }
    bool Moved(Rect& bounds) const override;

    wl_surface* Surface() const { return surface_; }
    // Writes the last frame drawn for the compositor as PNG, at the window's size in device pixels.
    bool WriteFrame(const char* path) const { return buffers_.WriteLastFrame(path); }

    // The listeners' work, public for the C callbacks.
    void FrameDone();
    void ToplevelConfigured(uint32_t serial);
    void ToplevelClosed();
    // The compositor took the layer surface away (its output went): a new one is asked for on an
    // output that remains, or once one comes.
    void LayerClosed();
    void LayerConfigured();
    void OutputAdded();
    // An output told its mode, new or not.
    void OutputChanged(const WaylandOutput& output);
    void OutputRemoved(wl_output* output);
    // Takes the scale the surface should have now: when it is another, the connection takes it and
    // the toolkit hears of it, to draw everything again at it.
    void FollowScale();

private:
    explicit WaylandWindow(WaylandConnection& connection);
    bool MakeLayer();
    // Gives the layer surface the window's size, anchor and margins.
    void ConfigureLayer();
    void ReopenLayer();
    // Waits until the compositor has configured the surface, or a stop signal comes.
    void AwaitConfigure();
    bool MakeToplevel(const WindowSpec& request);
    // A buffer the compositor does not hold, made when every one made so far is held; -1 when none
    // comes back within a trip to the compositor.
    int TakeSlot();
    void Commit();
    // The size an ordinary window keeps, in surface units, and its buffer's at the window's scale.
    void SizeToplevel();

    WaylandConnection& connection_;
    wl_surface* surface_ = nullptr;
    std::unique_ptr<LayerRole> layer_;
    LayerPlacement place_;
    // Without a layer surface until an output comes; the count of outputs announced when the last
    // one was asked for, so that a surface closed before it showed waits for a new output.
    bool waitingForOutput_ = false;
    uint32_t outputsSeen_ = 0;
    // A reopened surface is drawn whole once it is configured.
    bool exposeOnConfigure_ = false;
    xdg_surface* xdgSurface_ = nullptr;
    xdg_toplevel* toplevel_ = nullptr;
    bool configured_ = false;
    // Where the surface was placed on the screen, in device pixels, and where it stands once an
    // output's change took it from there.
    Rect placement_;
    bool moved_ = false;
    Rect movedTo_;
    // The bounds the toolkit asked for, in surface units, and the scale the buffers are drawn at.
    Rect units_;
    ScaleFactor scale_;
    SurfaceScale surfaceScale_;
    double opacity_ = 1.0;
    ShmBuffers buffers_;
    wl_callback* frame_ = nullptr;
    // The slot drawn but not yet committed, waiting for the compositor's frame, and its damage.
    int pendingSlot_ = -1;
    Rect pendingDamage_;
    // The desktop's startup that the first frame ends; empty once it is ended or when there is none.
    std::string activationToken_;
};

} // namespace kivo
