// Drawing a line of text: cached grey glyphs blended in the colour, skipped where nothing shows.
#include "hosted/render/Canvas.h"
#include "hosted/render/Font.h"
#include "hosted/render/PixelMath.h"

namespace kivo {
namespace {

// Opaque ink (the usual case) takes the coverage as it is; Div255(255 * c) is c.
template <bool Opaque>
void BlendRow(uint32_t* row, const uint8_t* coverage, int64_t columns, Argb color)
{
    uint32_t alpha = color >> 24;
    for (int64_t i = 0; i < columns; ++i) {
        row[i] = Over(row[i], color, Opaque ? coverage[i] : Div255(alpha * coverage[i]));
    }
}

void DrawGlyph(uint32_t* pixels, Rect area, Edges clip, const Glyph& glyph, int64_t penX, int64_t baseline,
               Argb color)
{
    int64_t left = penX + glyph.left;
    int64_t top = baseline - glyph.top;
    Edges visible = Meet({left, top, left + glyph.width, top + glyph.height}, clip);
    if (glyph.coverage == nullptr || visible.Empty()) {
        return;
    }
    bool opaque = (color >> 24) == 255;
    int64_t columns = visible.right - visible.left;
    for (int64_t y = visible.top; y < visible.bottom; ++y) {
        const uint8_t* coverage = glyph.coverage.get() + (y - top) * glyph.width + (visible.left - left);
        uint32_t* row = pixels + (y - area.y) * int64_t{area.width} + (visible.left - area.x);
        if (opaque) {
            BlendRow<true>(row, coverage, columns, color);
        } else {
            BlendRow<false>(row, coverage, columns, color);
        }
    }
}

} // namespace

void Canvas::Text(const Font& font, int32_t x, int32_t y, const uint32_t* codes, int32_t count, Argb color)
{
    Edges clip = EdgesOf(clip_);
    if (pixels_ == nullptr || codes == nullptr || count <= 0 || clip.Empty() || (color >> 24) == 0) {
        return;
    }
    // Decide from the face's metrics alone whether any of the line can show, before rendering a glyph.
    int64_t baseline = int64_t{y} + font.Ascender();
    int64_t margin = font.MaxAdvance();
    int64_t farthest = int64_t{x} + int64_t{count} * font.MaxAdvance() + margin;
    if (baseline - font.ReachUp() >= clip.bottom || baseline + font.ReachDown() <= clip.top ||
        x - margin >= clip.right || farthest <= clip.left) {
        return;
    }
    int64_t penX = x;
    for (int32_t i = 0; i < count && penX - margin < clip.right; ++i) {
        const Glyph* glyph = font.GlyphFor(codes[i]);
        if (glyph == nullptr) {
            continue;
        }
        DrawGlyph(pixels_, area_, clip, *glyph, penX, baseline, color);
        penX += glyph->advance;
    }
}

} // namespace kivo
