// Where the default face is looked for: a file named by the user, fixed places, then fontconfig.
#pragma once

#include <cstdint>

#include "hosted/render/Canvas.h"

namespace kivo {

struct FontSearch {
    // Tried first when not null or empty.
    const char* named = nullptr;
    // Tried in order when `named` cannot be loaded.
    const char* const* places = nullptr;
    int32_t placeCount = 0;
    // Last resort: what fontconfig gives for "sans-serif", when its library is on the machine.
    bool askFontconfig = true;
};

// The first face of the search that FreeType loads at that height; null when none does.
FontHandle OpenFirstFont(const FontSearch& search, int32_t pixelHeight);

// OpenFirstFont; when no face loads at a height that a face can take, one line on standard error
// (once a process), since text is then not drawn at all.
FontHandle OpenFirstFontOrSay(const FontSearch& search, int32_t pixelHeight);

} // namespace kivo
