// Where a layer surface must be anchored, and with which margins and size, to stand at a window's bounds.
#include "hosted/wayland/LayerPlacement.h"

#include <algorithm>
#include <cstdint>

namespace kivo {
namespace {

// Division that rounds towards minus infinity, so a margin left of the screen stays left of it.
int32_t FloorDivide(int64_t value, int32_t divisor)
{
    int64_t quotient = value / divisor;
    if (value % divisor != 0 && value < 0) {
        --quotient;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(quotient, INT32_MIN, INT32_MAX));
}

struct Axis {
    bool farEdge = false;
    int32_t nearMargin = 0;
    int32_t size = 1;
    int32_t devicePosition = 0;
};

Axis PlaceAxis(int32_t position, int32_t extent, int32_t screenExtent, int32_t scale)
{
    Axis axis;
    int32_t clamped = std::clamp(extent, 1, std::max(1, screenExtent));
    axis.size = FloorDivide(int64_t{clamped} + scale - 1, scale);
    int32_t deviceSize = axis.size * scale;
    axis.farEdge = position > 0 && int64_t{position} + clamped == screenExtent;
    if (axis.farEdge) {
        axis.devicePosition = screenExtent - deviceSize;
    } else {
        axis.nearMargin = FloorDivide(position, scale);
        axis.devicePosition = static_cast<int32_t>(std::clamp<int64_t>(int64_t{axis.nearMargin} * scale, INT32_MIN, INT32_MAX));
    }
    return axis;
}

} // namespace

LayerPlacement PlaceLayer(Rect bounds, int32_t screenWidth, int32_t screenHeight, int32_t scale)
{
    scale = std::max(1, scale);
    Axis across = PlaceAxis(bounds.x, bounds.width, screenWidth, scale);
    Axis down = PlaceAxis(bounds.y, bounds.height, screenHeight, scale);
    LayerPlacement placement;
    placement.anchor = (across.farEdge ? kAnchorRight : kAnchorLeft) | (down.farEdge ? kAnchorBottom : kAnchorTop);
    placement.marginLeft = across.nearMargin;
    placement.marginTop = down.nearMargin;
    placement.width = across.size;
    placement.height = down.size;
    placement.device = Rect{across.devicePosition, down.devicePosition, across.size * scale, down.size * scale};
    return placement;
}

} // namespace kivo
