// The scale a surface is drawn at, and how the compositor learns it: what the compositor prefers for
// the surface where it says so, else the outputs the surface entered, else the output it was made for.
#include "hosted/wayland/SurfaceScale.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include <wayland-client.h>

#include "hosted/wayland/WaylandConnection.h"
#include "hosted/wayland/WaylandWindow.h"
#include "hosted/wayland/fractional-scale-client.h"
#include "hosted/wayland/viewporter-client.h"

namespace kivo {
namespace {

// The upper bound on a scale taken from the compositor, whether whole or fractional. A scale
// setting in the connection doesn't pass through it.
constexpr int32_t kLargestWholeScale = 4;

// Clamps instead of letting the cast wrap: 3000000000 becomes 2147483647, not a negative
// coordinate.
int32_t Saturate(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// wl_surface's events up to version 6: the headers this is built with may know only the first two,
// while the library it runs with, and so the compositor, may send all four.
struct SurfaceEvents {
    // libwayland picks the handler by the event's number, so these members must stay in the
    // protocol's order.
    void (*enter)(void*, wl_surface*, wl_output*);
    void (*leave)(void*, wl_surface*, wl_output*);
    void (*preferredBufferScale)(void*, wl_surface*, int32_t);
    void (*preferredBufferTransform)(void*, wl_surface*, uint32_t);
};

void SurfaceEnter(void* data, wl_surface*, wl_output* output)
{
    static_cast<SurfaceScale*>(data)->Entered(output);
}

void SurfaceLeave(void* data, wl_surface*, wl_output* output)
{
    static_cast<SurfaceScale*>(data)->Left(output);
}

void SurfacePreferredScale(void* data, wl_surface*, int32_t factor)
{
    static_cast<SurfaceScale*>(data)->PreferredWhole(factor);
}

// The buffers are never turned.
void SurfacePreferredTransform(void*, wl_surface*, uint32_t) {}

const SurfaceEvents kSurfaceEvents = {SurfaceEnter, SurfaceLeave, SurfacePreferredScale, SurfacePreferredTransform};

void FractionPreferred(void* data, wp_fractional_scale_v1*, uint32_t per120)
{
    static_cast<SurfaceScale*>(data)->PreferredFraction(per120);
}

const wp_fractional_scale_v1_listener kFractionListener = {FractionPreferred};

int32_t WholeScale(int32_t scale)
{
    return std::clamp(scale, 1, kLargestWholeScale);
}

// Null when the connection doesn't list the output. The pointer is only compared, never followed.
const WaylandOutput* OutputOf(const WaylandConnection& connection, wl_output* wanted)
{
    for (const auto& output : connection.outputs) {
        if (output->output == wanted) {
            return output.get();
        }
    }
    return nullptr;
}

} // namespace

// The null checks keep the first global of each kind; one announced again is ignored, so no bound
// proxy is overwritten and leaked.
void BindScaleGlobal(WaylandConnection& connection, wl_registry* registry, uint32_t name, const char* interface)
{
    if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0 && connection.fractionalScale == nullptr) {
        connection.fractionalScale = static_cast<wp_fractional_scale_manager_v1*>(
            wl_registry_bind(registry, name, &wp_fractional_scale_manager_v1_interface, 1));
    } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0 && connection.viewporter == nullptr) {
        connection.viewporter = static_cast<wp_viewporter*>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
    }
}

void DestroyScaleGlobals(WaylandConnection& connection)
{
    if (connection.fractionalScale != nullptr) {
        wp_fractional_scale_manager_v1_destroy(connection.fractionalScale);
        connection.fractionalScale = nullptr;
    }
    if (connection.viewporter != nullptr) {
        wp_viewporter_destroy(connection.viewporter);
        connection.viewporter = nullptr;
    }
}

// The setting is returned unclamped, since ParseScale lets only 0 to 4 through and 0 means unset.
// Without the measured output in the list, outputs at scales 1 and 2 give 2, and a lone one at 6
// is held to 4.
ScaleFactor FallbackScale(const WaylandConnection& connection)
{
    if (connection.scaleSetting != 0) {
        return ScaleFactor::Whole(connection.scaleSetting);
    }
    int32_t sharpest = 1;
    for (const auto& output : connection.outputs) {
        if (output->name == connection.measuredOutput) {
            return ScaleFactor::Whole(WholeScale(output->scale));
        }
        sharpest = std::max(sharpest, output->scale);
    }
    return ScaleFactor::Whole(WholeScale(sharpest));
}

// The logical size must be set before this call, as in SettleScreen, because the device size is
// derived from it: 1920x1080 at scale 2 gives 3840x2160.
void SetConnectionScale(WaylandConnection& connection, ScaleFactor scale)
{
    connection.scale = scale;
    connection.screenWidth = static_cast<int32_t>(scale.ToDevice(connection.logicalWidth));
    connection.screenHeight = static_cast<int32_t>(scale.ToDevice(connection.logicalHeight));
}

// Converts the edges and takes the size from their difference, so two rectangles that share a
// device edge still share it in units, with no gap or overlap from rounding widths separately.
Rect ToUnits(Rect device, ScaleFactor scale)
{
    int64_t left = scale.NearestToolkit(device.x);
    int64_t top = scale.NearestToolkit(device.y);
    // Summed in 64 bits, as position plus extent can exceed an int32_t.
    int64_t right = scale.NearestToolkit(int64_t{device.x} + device.width);
    int64_t bottom = scale.NearestToolkit(int64_t{device.y} + device.height);
    return Rect{Saturate(left), Saturate(top), Saturate(right - left), Saturate(bottom - top)};
}

LayerPlacement PlaceScaled(Rect units, const WaylandConnection& connection, ScaleFactor scale)
{
    // Scale 1 keeps the margins and size in surface units; the device rectangle PlaceLayer fills
    // in is replaced below.
    LayerPlacement place = PlaceLayer(units, connection.logicalWidth, connection.logicalHeight, 1);
    int32_t width = Saturate(scale.ToDevice(place.width));
    int32_t height = Saturate(scale.ToDevice(place.height));
    // At the far edge the position is counted back from the screen's device size, so rounding
    // can't leave a gap there. At scale 2, a 100-unit width on a 1000-unit screen gives 2000 - 200
    // = 1800. The screen size follows the scale last given to SetConnectionScale, so `scale` has
    // to agree with it.
    int32_t x = (place.anchor & kAnchorRight) != 0 ? connection.screenWidth - width : Saturate(scale.ToDevice(place.marginLeft));
    int32_t y = (place.anchor & kAnchorBottom) != 0 ? connection.screenHeight - height : Saturate(scale.ToDevice(place.marginTop));
    place.device = Rect{x, y, width, height};
    return place;
}

void SurfaceScale::Attach(WaylandConnection& connection, wl_surface* surface, WaylandWindow* window)
{
    Detach();
    connection_ = &connection;
    surface_ = surface;
    window_ = window;
    // Added through the generic proxy call because the table is this file's own struct, not the
    // header's listener type. libwayland keeps both pointers, so the table is static and this
    // object must stay at its address.
    wl_proxy_add_listener(reinterpret_cast<wl_proxy*>(surface), reinterpret_cast<void (**)(void)>(const_cast<SurfaceEvents*>(&kSurfaceEvents)), this);
    // The viewport and the fraction object are made together or not at all; Apply relies on this
    // when it takes a viewport to mean that buffers keep scale 1.
    if (connection.fractionalScale != nullptr && connection.viewporter != nullptr && connection.scaleSetting == 0) {
        viewport_ = wp_viewporter_get_viewport(connection.viewporter, surface);
        fraction_ = wp_fractional_scale_manager_v1_get_fractional_scale(connection.fractionalScale, surface);
        wp_fractional_scale_v1_add_listener(fraction_, &kFractionListener, this);
    }
}

// Can be called repeatedly, as Attach and the destructor both do. The connection and window
// pointers stay, so Wanted still answers afterwards, from the setting or the fallback.
void SurfaceScale::Detach()
{
    if (fraction_ != nullptr) {
        wp_fractional_scale_v1_destroy(fraction_);
        fraction_ = nullptr;
    }
    if (viewport_ != nullptr) {
        wp_viewport_destroy(viewport_);
        viewport_ = nullptr;
    }
    surface_ = nullptr;
    entered_.clear();
    preferredPer120_ = 0;
    preferredWhole_ = 0;
}

ScaleFactor SurfaceScale::Wanted() const
{
    if (connection_ == nullptr) {
        return ScaleFactor();
    }
    if (connection_->scaleSetting != 0) {
        return ScaleFactor::Whole(connection_->scaleSetting);
    }
    if (preferredPer120_ != 0) {
        // Capped while still unsigned, so a huge value can't turn negative in the cast. The
        // protocol counts in 120ths: 180 means 1.5.
        return ScaleFactor::In120ths(static_cast<int32_t>(std::min<uint32_t>(preferredPer120_, kLargestWholeScale * ScaleFactor::kOne)));
    }
    if (preferredWhole_ != 0) {
        return ScaleFactor::Whole(WholeScale(preferredWhole_));
    }
    int32_t sharpest = 0;
    for (wl_output* output : entered_) {
        const WaylandOutput* known = OutputOf(*connection_, output);
        // An output the connection no longer lists counts as 0; if no entered output is known, the
        // result stays 0 and the fallback decides.
        sharpest = std::max(sharpest, known != nullptr ? known->scale : 0);
    }
    return sharpest != 0 ? ScaleFactor::Whole(WholeScale(sharpest)) : FallbackScale(*connection_);
}

void SurfaceScale::Apply(int32_t width, int32_t height, ScaleFactor scale)
{
    if (surface_ == nullptr) {
        return;
    }
    if (viewport_ != nullptr) {
        // The buffer keeps scale 1; the viewport shows it at the surface's size, pixel for device pixel.
        wp_viewport_set_destination(viewport_, width, height);
    } else if (connection_->compositorVersion >= 3) {
        // The request exists from wl_surface version 3 and takes whole numbers only; sending it to
        // an older compositor would be a protocol error that ends the connection.
        wl_surface_set_buffer_scale(surface_, scale.RoundedUp());
    }
}

void SurfaceScale::Entered(wl_output* output)
{
    // Kept free of duplicates, though the window is told even when the output was already listed.
    if (std::find(entered_.begin(), entered_.end(), output) == entered_.end()) {
        entered_.push_back(output);
    }
    Changed();
}

void SurfaceScale::Left(wl_output* output)
{
    Forget(output);
    Changed();
}

void SurfaceScale::Forget(wl_output* output)
{
    std::erase(entered_, output);
}

// Stored before the window is told, so a call to Wanted from FollowScale sees the new value. A 0
// reads as no preference and lets the next source decide.
void SurfaceScale::PreferredFraction(uint32_t per120)
{
    preferredPer120_ = per120;
    Changed();
}

void SurfaceScale::PreferredWhole(int32_t scale)
{
    preferredWhole_ = scale;
    Changed();
}

void SurfaceScale::Changed()
{
    if (window_ != nullptr) {
        window_->FollowScale();
    }
}

} // namespace kivo
