// What the first text needs from the system, loaded ahead in pieces.
#include "hosted/render/TextLibraries.h"

#include "hosted/render/Canvas.h"
#include "hosted/render/PngLibrary.h"

namespace kivo {

void LoadTextLibraryPiece(int piece)
{
    if (piece == 0) {
        LoadPngLibrary();
    } else {
        LoadFreeType();
    }
}

} // namespace kivo
