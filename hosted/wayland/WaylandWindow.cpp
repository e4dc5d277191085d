// A form's surface on the compositor: a layer surface placed at the form's bounds, or an ordinary
// toplevel where the compositor has no layers, fed from the canvas through shared-memory buffers.
#include "hosted/wayland/WaylandWindow.h"

#include <cerrno>
#include <algorithm>
#include <climits>
#include <new>

#include <wayland-client.h>

#include "hosted/wayland/layer-shell-client.h"
#include "hosted/wayland/xdg-activation-v1-client.h"
#include "hosted/wayland/xdg-shell-client.h"

namespace kivo {
namespace {

void FrameCallbackDone(void* data, wl_callback*, uint32_t)
{
    static_cast<WaylandWindow*>(data)->FrameDone();
}

const wl_callback_listener kFrameListener = {FrameCallbackDone};

void XdgSurfaceConfigure(void* data, xdg_surface*, uint32_t serial)
{
    static_cast<WaylandWindow*>(data)->ToplevelConfigured(serial);
}

const xdg_surface_listener kXdgSurfaceListener = {XdgSurfaceConfigure};

// The form's size is its own; the sizes a compositor suggests are not taken.
void ToplevelConfigure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {}

void ToplevelClose(void* data, xdg_toplevel*)
{
    static_cast<WaylandWindow*>(data)->ToplevelClosed();
}

// Sent only from later versions than the one bound.
void ToplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void ToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}

const xdg_toplevel_listener kToplevelListener = {ToplevelConfigure, ToplevelClose, ToplevelBounds, ToplevelCapabilities};

} // namespace

std::unique_ptr<WaylandWindow> WaylandWindow::Create(WaylandConnection& connection, const WindowSpec& request)
{
    std::unique_ptr<WaylandWindow> window(new (std::nothrow) WaylandWindow(connection));
    if (window == nullptr) {
        return nullptr;
    }
    // Desktops that started the program the X11 way hand their startup as DESKTOP_STARTUP_ID; a
    // compositor takes that as a token too.
    const char* token = request.activationToken != nullptr && request.activationToken[0] != '\0' ? request.activationToken
                                                                                                : request.startupId;
    window->activationToken_ = token != nullptr ? token : "";
    window->scale_ = connection.scale;
    window->units_ = ToUnits(request.bounds, connection.scale);
    window->opacity_ = request.opacity;
    bool made = connection.layerShell != nullptr ? window->MakeLayer() : window->MakeToplevel(request);
    if (!made || !window->buffers_.Create(connection.shm, window->placement_.width, window->placement_.height, request.opacity)) {
        return nullptr;
    }
    return window;
}

WaylandWindow::WaylandWindow(WaylandConnection& connection)
    : connection_(connection)
{
    connection_.windows.push_back(this);
}

WaylandWindow::~WaylandWindow()
{
    std::erase(connection_.windows, this);
    connection_.input.Forget(this);
    surfaceScale_.Detach();
    if (frame_ != nullptr) {
        wl_callback_destroy(frame_);
    }
    if (layer_ != nullptr) {
        DestroyLayerRole(*layer_);
    } else {
        if (toplevel_ != nullptr) {
            xdg_toplevel_destroy(toplevel_);
        }
        if (xdgSurface_ != nullptr) {
            xdg_surface_destroy(xdgSurface_);
        }
        if (surface_ != nullptr) {
            wl_surface_destroy(surface_);
        }
    }
    wl_display_flush(connection_.display);
}

bool WaylandWindow::MakeLayer()
{
    // A spare the compositor took away since it measured cannot show anything.
    if (connection_.spare != nullptr && connection_.spare->closed) {
        DestroyLayerRole(*connection_.spare);
        connection_.spare.reset();
    }
    layer_ = connection_.spare != nullptr ? std::move(connection_.spare) : MakeLayerRole(connection_);
    if (layer_ == nullptr) {
        return false;
    }
    layer_->window = this;
    surface_ = layer_->surface;
    outputsSeen_ = connection_.outputsAdded;
    place_ = PlaceScaled(units_, connection_, scale_);
    surfaceScale_.Attach(connection_, surface_, this);
    ConfigureLayer();
    placement_ = place_.device;
    zwlr_layer_surface_v1* layer = layer_->layer;
    if (layer_->configured) {
        // The surface that measured the screen was configured already: its first buffer goes with
        // this state, in one commit, without another trip to the compositor.
        zwlr_layer_surface_v1_ack_configure(layer, layer_->serial);
        configured_ = true;
        return true;
    }
    wl_surface_commit(surface_);
    AwaitConfigure();
    return true;
}

void WaylandWindow::AwaitConfigure()
{
    // A surface closed meanwhile is asked for again (LayerClosed), and its configure is waited for.
    Answer answer = WaitUntil(connection_, [this] { return configured_; }, -1);
    if (answer == Answer::Lost) {
        EndOnLostConnection(connection_.display);
    }
    // Stopped, the window stays as it is: the loop ends on the stop before it would draw.
}

void WaylandWindow::ConfigureLayer()
{
    zwlr_layer_surface_v1* layer = layer_->layer;
    zwlr_layer_surface_v1_set_size(layer, static_cast<uint32_t>(place_.width), static_cast<uint32_t>(place_.height));
    zwlr_layer_surface_v1_set_anchor(layer, place_.anchor);
    zwlr_layer_surface_v1_set_exclusive_zone(layer, 0);
    zwlr_layer_surface_v1_set_margin(layer, place_.marginTop, place_.marginRight, place_.marginBottom, place_.marginLeft);
    // Clicked, the surface takes the keys; it never holds them from the other windows.
    zwlr_layer_surface_v1_set_keyboard_interactivity(layer, connection_.layerShellVersion >= 4
                                                                ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_ON_DEMAND
                                                                : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    surfaceScale_.Apply(place_.width, place_.height, scale_);
}

void WaylandWindow::LayerClosed()
{
    // Nobody asked for this close: the window lives on, on an output that remains.
    bool shown = layer_->configured;
    connection_.input.Forget(this);
    if (frame_ != nullptr) {
        wl_callback_destroy(frame_);
        frame_ = nullptr;
    }
    surfaceScale_.Detach();
    DestroyLayerRole(*layer_);
    layer_.reset();
    surface_ = nullptr;
    configured_ = false;
    pendingSlot_ = -1;
    pendingDamage_ = Rect{};
    // A surface closed before it showed had no output to go to: the next try waits for a new one.
    if (shown || connection_.outputsAdded != outputsSeen_) {
        ReopenLayer();
    } else {
        waitingForOutput_ = true;
    }
}

void WaylandWindow::OutputAdded()
{
    if (waitingForOutput_) {
        ReopenLayer();
    }
}

// FIXME: which output holds the surface is known only when there is one; with more, a window that an
// output's change moves is still said to stand where it was placed.
void WaylandWindow::OutputChanged(const WaylandOutput& output)
{
    if (layer_ == nullptr || connection_.outputs.size() != 1 || output.modeWidth <= 0 || output.modeHeight <= 0) {
        return;
    }
    // Against the far edge the surface stays there; from the near one it keeps its margin. What can
    // be seen of it is still reckoned on the screen it was placed on, which the canvas has.
    Rect now = placement_;
    if ((place_.anchor & kAnchorRight) != 0) {
        now.x = static_cast<int32_t>(scale_.ToDevice(output.LogicalWidth())) - now.width;
    }
    if ((place_.anchor & kAnchorBottom) != 0) {
        now.y = static_cast<int32_t>(scale_.ToDevice(output.LogicalHeight())) - now.height;
    }
    moved_ = now.x != placement_.x || now.y != placement_.y;
    movedTo_ = now;
}

bool WaylandWindow::Moved(Rect& bounds) const
{
    if (moved_) {
        bounds = movedTo_;
    }
    return moved_;
}

void WaylandWindow::ReopenLayer()
{
    waitingForOutput_ = false;
    outputsSeen_ = connection_.outputsAdded;
    layer_ = MakeLayerRole(connection_);
    if (layer_ == nullptr) {
        waitingForOutput_ = true;
        return;
    }
    layer_->window = this;
    surface_ = layer_->surface;
    surfaceScale_.Attach(connection_, surface_, this);
    exposeOnConfigure_ = true;
    ConfigureLayer();
    wl_surface_commit(surface_);
    // The new surface has heard nothing yet: the outputs that remain tell its scale for now.
    FollowScale();
}

void WaylandWindow::OutputRemoved(wl_output* output)
{
    surfaceScale_.Forget(output);
}

void WaylandWindow::FollowScale()
{
    ScaleFactor wanted = surfaceScale_.Wanted();
    if (surface_ == nullptr || wanted == connection_.scale) {
        return;
    }
    SetConnectionScale(connection_, wanted);
    DisplayEvent event;
    event.kind = DisplayEvent::Kind::Rescale;
    connection_.events.push_back(event);
}

void WaylandWindow::Resize(int32_t width, int32_t height)
{
    scale_ = connection_.scale;
    units_.width = static_cast<int32_t>(scale_.NearestToolkit(width));
    units_.height = static_cast<int32_t>(scale_.NearestToolkit(height));
    // A frame waiting for the compositor was drawn into the buffers of the old size.
    pendingSlot_ = -1;
    pendingDamage_ = Rect{};
    if (toplevel_ != nullptr) {
        SizeToplevel();
    } else {
        place_ = PlaceScaled(units_, connection_, scale_);
        placement_ = place_.device;
        if (layer_ != nullptr) {
            ConfigureLayer();
        }
    }
    // When memory is short the window shows its last frame until it is drawn again.
    buffers_.Create(connection_.shm, placement_.width, placement_.height, opacity_);
}

void WaylandWindow::LayerConfigured()
{
    configured_ = true;
    if (!exposeOnConfigure_) {
        return;
    }
    exposeOnConfigure_ = false;
    // The new surface has no pixels yet: every buffer is written whole for it.
    buffers_.Touch(Rect{0, 0, buffers_.Width(), buffers_.Height()});
    DisplayEvent event;
    event.kind = DisplayEvent::Kind::Expose;
    event.area = Visible();
    connection_.events.push_back(event);
}

bool WaylandWindow::MakeToplevel(const WindowSpec& request)
{
    if (connection_.wmBase == nullptr) {
        return false;
    }
    surface_ = wl_compositor_create_surface(connection_.compositor);
    xdgSurface_ = xdg_wm_base_get_xdg_surface(connection_.wmBase, surface_);
    xdg_surface_add_listener(xdgSurface_, &kXdgSurfaceListener, this);
    toplevel_ = xdg_surface_get_toplevel(xdgSurface_);
    xdg_toplevel_add_listener(toplevel_, &kToplevelListener, this);
    xdg_toplevel_set_title(toplevel_, request.title != nullptr ? request.title : "");
    // The desktop file's name, by which the compositor finds the program's entry and icon.
    xdg_toplevel_set_app_id(toplevel_, request.appId != nullptr && request.appId[0] != '\0' ? request.appId : "kivo");
    surfaceScale_.Attach(connection_, surface_, this);
    SizeToplevel();
    wl_surface_commit(surface_);
    AwaitConfigure();
    return true;
}

void WaylandWindow::SizeToplevel()
{
    // Only the size counts: where an ordinary window goes is the compositor's choice.
    LayerPlacement place = PlaceScaled(Rect{0, 0, units_.width, units_.height}, connection_, scale_);
    // A fixed size, so that a tiling compositor floats the window rather than stretching it.
    xdg_toplevel_set_min_size(toplevel_, place.width, place.height);
    xdg_toplevel_set_max_size(toplevel_, place.width, place.height);
    surfaceScale_.Apply(place.width, place.height, scale_);
    placement_ = Rect{0, 0, place.device.width, place.device.height};
}

void WaylandWindow::ToplevelConfigured(uint32_t serial)
{
    xdg_surface_ack_configure(xdgSurface_, serial);
    configured_ = true;
}

void WaylandWindow::ToplevelClosed()
{
    DisplayEvent event;
    event.kind = DisplayEvent::Kind::Close;
    connection_.events.push_back(event);
}

Rect WaylandWindow::Visible() const
{
    if (toplevel_ != nullptr) {
        return Rect{0, 0, placement_.width, placement_.height};
    }
    Rect shown = placement_.Intersect(Rect{0, 0, connection_.screenWidth, connection_.screenHeight});
    if (shown.Empty()) {
        return Rect{};
    }
    return Rect{shown.x - placement_.x, shown.y - placement_.y, shown.width, shown.height};
}

void WaylandWindow::Present(const Canvas& canvas, Rect area)
{
    Rect target = area.Intersect(Rect{0, 0, buffers_.Width(), buffers_.Height()});
    if (!configured_ || target.Empty()) {
        return;
    }
    buffers_.Touch(target);
    if (pendingSlot_ < 0) {
        pendingSlot_ = TakeSlot();
    }
    if (pendingSlot_ < 0) {
        return;
    }
    buffers_.Refresh(pendingSlot_, canvas);
    pendingDamage_ = Cover(pendingDamage_, target);
    // While the compositor has not shown the last frame, this one waits for it.
    if (frame_ == nullptr) {
        Commit();
    }
    // Sent at once: the toolkit may go on to other work (starting a program) before it waits again.
    if (wl_display_flush(connection_.display) < 0 && errno != EAGAIN) {
        EndOnLostConnection(connection_.display);
    }
}

int WaylandWindow::TakeSlot()
{
    int slot = buffers_.FreeSlot();
    if (slot >= 0 && buffers_.Make(slot)) {
        return slot;
    }
    // Every buffer is still the compositor's, and no other can be had: one trip gives it the chance to
    // hand one back.
    Answer answer = RoundTrip(connection_, -1);
    if (answer == Answer::Lost) {
        EndOnLostConnection(connection_.display);
    }
    slot = buffers_.FreeSlot();
    return slot >= 0 && buffers_.Make(slot) ? slot : -1;
}

void WaylandWindow::BeginMove()
{
    wl_seat* seat = connection_.input.Seat();
    if (toplevel_ == nullptr || seat == nullptr || connection_.input.PressSerial() == 0) {
        return;
    }
    xdg_toplevel_move(toplevel_, seat, connection_.input.PressSerial());
    if (wl_display_flush(connection_.display) < 0 && errno != EAGAIN) {
        EndOnLostConnection(connection_.display);
    }
}

void WaylandWindow::Commit()
{
    wl_surface_attach(surface_, buffers_.Hand(pendingSlot_), 0, 0);
    if (connection_.compositorVersion >= 4) {
        wl_surface_damage_buffer(surface_, pendingDamage_.x, pendingDamage_.y, pendingDamage_.width, pendingDamage_.height);
    } else {
        wl_surface_damage(surface_, 0, 0, INT32_MAX, INT32_MAX);
    }
    frame_ = wl_surface_frame(surface_);
    wl_callback_add_listener(frame_, &kFrameListener, this);
    wl_surface_commit(surface_);
    pendingSlot_ = -1;
    pendingDamage_ = Rect{};
    // The window shows from this frame on: the startup the desktop shows for it is over.
    if (!activationToken_.empty() && connection_.activation != nullptr) {
        xdg_activation_v1_activate(connection_.activation, activationToken_.c_str(), surface_);
    }
    activationToken_.clear();
}

void WaylandWindow::FrameDone()
{
    wl_callback_destroy(frame_);
    frame_ = nullptr;
    if (pendingSlot_ >= 0) {
        Commit();
    }
}

} // namespace kivo
