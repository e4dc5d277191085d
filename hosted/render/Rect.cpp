// Rectangle arithmetic, done in 64 bits so that edges near the limits of int32_t do not wrap.
#include <algorithm>
#include <limits>

#include "hosted/render/Canvas.h"
#include "hosted/render/PixelMath.h"

namespace kivo {

Rect Rect::Intersect(const Rect& other) const
{
    Edges met = Meet(EdgesOf(*this), EdgesOf(other));
    int64_t limit = std::numeric_limits<int32_t>::max();
    Rect result{static_cast<int32_t>(met.left), static_cast<int32_t>(met.top), 0, 0};
    if (!met.Empty()) {
        result.width = static_cast<int32_t>(std::min(met.right - met.left, limit));
        result.height = static_cast<int32_t>(std::min(met.bottom - met.top, limit));
    }
    return result;
}

bool Rect::Contains(int32_t px, int32_t py) const
{
    Edges edges = EdgesOf(*this);
    return px >= edges.left && px < edges.right && py >= edges.top && py < edges.bottom;
}

} // namespace kivo
