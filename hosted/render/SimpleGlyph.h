// Simple TrueType glyphs read straight from the face's bytes, scaled as FreeType scales them unhinted
// and drawn by its rasteriser: such a glyph costs its points, not a pass through FreeType's loader.
#pragma once

#include <cstdint>

#include "hosted/render/FaceFile.h"

struct FT_LibraryRec_;

namespace kivo {

struct Glyph;

struct SimpleGlyphs {
    TableBytes loca;
    TableBytes glyf;
    TableBytes hmtx;
    bool longOffsets = false;
    uint32_t horizontalMetrics = 0;
};

// The tables of face `faceIndex` that its glyphs are read from; false when one is missing or the face
// has variations, whose glyphs FreeType must load.
bool FindSimpleGlyphs(FaceFile file, int32_t faceIndex, SimpleGlyphs& glyphs);

// How a face draws at its size: 16.16 font units to 26.6 pixels, and its height in pixels.
struct GlyphScale {
    int64_t x = 0;
    int64_t y = 0;
    int32_t ppem = 0;
};

enum class SimpleGlyphResult { Drawn, NotSimple, OutOfMemory };

// Glyph `index` drawn into `glyph` (its code stays), no wider or taller than `limit` pixels. NotSimple
// for a composite glyph, one whose contours overlap, or bytes FreeType should judge.
SimpleGlyphResult DrawSimpleGlyph(FT_LibraryRec_* library, const SimpleGlyphs& glyphs, uint32_t index,
                                  GlyphScale scale, int32_t limit, Glyph& glyph);

} // namespace kivo
