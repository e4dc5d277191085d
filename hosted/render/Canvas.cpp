// The pixel buffer and its filling, blending, outlining and compositing, all clipped.
#include "hosted/render/Canvas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "hosted/render/PixelMath.h"

namespace kivo {
namespace {

// 1 GiB of pixels; no surface this system draws comes near it.
constexpr int64_t kMaxPixels = int64_t{1} << 28;

template <typename Pixel>
Pixel* RowAt(Pixel* pixels, Rect area, int64_t x, int64_t y)
{
    return pixels + (y - area.y) * int64_t{area.width} + (x - area.x);
}

// Calls paint(row, count) for each row of `edges` that lies within the clip.
template <typename Paint>
void EachRow(uint32_t* pixels, Rect area, Rect clip, Edges edges, Paint paint)
{
    Edges visible = Meet(edges, EdgesOf(clip));
    if (pixels == nullptr || visible.Empty()) {
        return;
    }
    for (int64_t y = visible.top; y < visible.bottom; ++y) {
        paint(RowAt(pixels, area, visible.left, y), visible.right - visible.left);
    }
}

// Eight pixels a step: the plain loop stays one pixel a store at this optimisation level, and the
// C library's memset clears with a string instruction that costs a step a byte under instruction
// counters. Filling is the bulk of a first frame.
void FillRow(uint32_t* row, int64_t count, Argb color)
{
    uint32_t block[8];
    std::fill_n(block, 8, color);
    int64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::memcpy(row + i, block, sizeof block);
    }
    for (; i < count; ++i) {
        row[i] = color;
    }
}

void FillEdges(uint32_t* pixels, Rect area, Rect clip, Edges edges, Argb color)
{
    EachRow(pixels, area, clip, edges, [color](uint32_t* row, int64_t count) { FillRow(row, count, color); });
}

} // namespace

Canvas::Canvas() = default;

Canvas::~Canvas()
{
    std::free(pixels_);
}

bool Canvas::Reset(Rect area)
{
    int64_t width = std::max(area.width, 0);
    int64_t height = std::max(area.height, 0);
    int64_t count = width * height;
    int64_t limit = std::numeric_limits<int32_t>::max();
    bool fits = count <= kMaxPixels && area.x + width - 1 <= limit && area.y + height - 1 <= limit;
    Rect wanted{area.x, area.y, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    int64_t held = int64_t{area_.width} * area_.height;
    if (fits && count > 0 && count == held && pixels_ != nullptr) {
        FillRow(pixels_, count, 0);
        area_ = wanted;
        clip_ = wanted;
        return true;
    }
    std::free(pixels_);
    pixels_ = nullptr;
    area_ = Rect{};
    clip_ = Rect{};
    if (!fits) {
        return false;
    }
    if (count > 0) {
        pixels_ = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(count) * sizeof(uint32_t)));
        if (pixels_ == nullptr) {
            return false;
        }
        FillRow(pixels_, count, 0);
    }
    area_ = wanted;
    clip_ = wanted;
    return true;
}

Rect Canvas::Area() const
{
    return area_;
}

const uint32_t* Canvas::Pixels() const
{
    return pixels_;
}

uint32_t* Canvas::Pixels()
{
    return pixels_;
}

int32_t Canvas::Stride() const
{
    return area_.width;
}

void Canvas::Clip(Rect clip)
{
    clip_ = clip.Intersect(area_);
}

void Canvas::Unclip()
{
    clip_ = area_;
}

void Canvas::Fill(Rect rect, Argb color)
{
    FillEdges(pixels_, area_, clip_, EdgesOf(rect), color);
}

void Canvas::Blend(Rect rect, Argb color)
{
    uint32_t alpha = color >> 24;
    if (alpha == 255) {
        Fill(rect, color);
        return;
    }
    EachRow(pixels_, area_, clip_, EdgesOf(rect), [color, alpha](uint32_t* row, int64_t count) {
        for (int64_t i = 0; i < count; ++i) {
            row[i] = Over(row[i], color, alpha);
        }
    });
}

void Canvas::Frame(Rect rect, Argb color, int32_t thickness)
{
    Edges outer = EdgesOf(rect);
    if (outer.Empty() || thickness <= 0) {
        return;
    }
    // Four bands that never overlap, so a later blending outline would not double up.
    int64_t innerTop = std::min(outer.top + thickness, outer.bottom);
    int64_t innerBottom = std::max(outer.bottom - thickness, innerTop);
    int64_t innerLeft = std::min(outer.left + thickness, outer.right);
    int64_t innerRight = std::max(outer.right - thickness, innerLeft);
    FillEdges(pixels_, area_, clip_, {outer.left, outer.top, outer.right, innerTop}, color);
    FillEdges(pixels_, area_, clip_, {outer.left, innerBottom, outer.right, outer.bottom}, color);
    FillEdges(pixels_, area_, clip_, {outer.left, innerTop, innerLeft, innerBottom}, color);
    FillEdges(pixels_, area_, clip_, {innerRight, innerTop, outer.right, innerBottom}, color);
}

void Canvas::Composite(const Canvas& source, double opacity)
{
    if (!(opacity > 0.0) || source.pixels_ == nullptr) {
        return;
    }
    // Rounded by hand (opacity is above 0 here): lround is libm's, which a start would map for it.
    uint32_t scale = static_cast<uint32_t>(std::min(opacity, 1.0) * 255.0 + 0.5);
    Rect from = source.area_;
    Edges visible = Meet(EdgesOf(from), EdgesOf(clip_));
    if (pixels_ == nullptr || visible.Empty()) {
        return;
    }
    for (int64_t y = visible.top; y < visible.bottom; ++y) {
        const uint32_t* in = RowAt(source.pixels_, from, visible.left, y);
        uint32_t* out = RowAt(pixels_, area_, visible.left, y);
        for (int64_t i = 0; i < visible.right - visible.left; ++i) {
            out[i] = Over(out[i], in[i], Div255(scale * (in[i] >> 24)));
        }
    }
}

Argb Canvas::PixelAt(int32_t x, int32_t y) const
{
    if (pixels_ == nullptr || !area_.Contains(x, y)) {
        return 0;
    }
    return *RowAt(pixels_, area_, x, y);
}

} // namespace kivo
