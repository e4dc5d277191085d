// Software drawing over a buffer of 32-bit pixels; every verb is clipped to the buffer and the clip.
#pragma once

#include <cstdint>
#include <memory>

namespace kivo {

struct Rect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool Empty() const { return width <= 0 || height <= 0; }
    Rect Intersect(const Rect& other) const;
    bool Contains(int32_t px, int32_t py) const;
};

// 0xAARRGGBB, alpha not premultiplied.
using Argb = uint32_t;

class Font;

// Closes the face through CloseFont, so a handle can be held where Font is incomplete.
struct FontDeleter {
    void operator()(Font* font) const;
};
using FontHandle = std::unique_ptr<Font, FontDeleter>;

// A buffer of pixels that stands for `area` of a larger drawing surface (a window, a screen): drawing
// uses the surface's coordinates, so a window taller than the screen needs pixels only for what shows.
class Canvas {
public:
    Canvas();
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Re-targets the buffer to `area`, every pixel 0 and the clip the whole area; false when memory is
    // short or the area absurd (the canvas is then empty). An empty area is valid and has no pixels.
    bool Reset(Rect area);
    Rect Area() const;
    const uint32_t* Pixels() const;
    uint32_t* Pixels();
    // Pixels per row.
    int32_t Stride() const;

    void Clip(Rect clip);
    void Unclip();

    void Fill(Rect rect, Argb color);
    // Alpha-blends the colour over what is there.
    void Blend(Rect rect, Argb color);
    // An outline `thickness` pixels wide inside `rect`.
    void Frame(Rect rect, Argb color, int32_t thickness);
    // Text whose top-left corner is (x, y); codes are Unicode code points.
    void Text(const Font& font, int32_t x, int32_t y, const uint32_t* codes, int32_t count, Argb color);
    // Puts `source` at its own area's place, composited as alpha `opacity` over what is there.
    void Composite(const Canvas& source, double opacity);

    Argb PixelAt(int32_t x, int32_t y) const;

private:
    Rect area_;
    // Always within area_.
    Rect clip_;
    // area_.width * area_.height pixels, row after row; null when the area is empty.
    uint32_t* pixels_ = nullptr;
};

// Loads the font library ahead of the first font, so that a caller with time to spare (waiting for the
// display's reply) can take that cost off the first frame; false when it cannot be loaded. Opening a
// font loads it too; later calls cost nothing.
bool LoadFreeType();
// The face the toolkit draws with: KIVO_FONT, else a common sans font from its usual place, and
// fontconfig only when none is there. Null when no font can be had; text is then not drawn.
FontHandle OpenDefaultFont(int32_t pixelHeight);
// The face OpenDefaultFont would open, as the glyph cache holds it, without loading the font library;
// null, and nothing said, when the cache does not hold.
FontHandle OpenDefaultFontCached(int32_t pixelHeight);
// Writes the glyphs the face rendered that the glyph cache lacks into it; nothing when there are none.
// It costs a file's write: for after a frame has gone out.
void SaveGlyphs(Font& font);
void CloseFont(Font* font);
int32_t TextWidth(const Font& font, const uint32_t* codes, int32_t count);
// Height of a line of text (ascent plus descent) in pixels.
int32_t LineHeight(const Font& font);

// Writes the canvas as an RGB PNG file; false on any failure.
bool WritePng(const Canvas& canvas, const char* path);

} // namespace kivo
