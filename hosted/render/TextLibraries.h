// What the first text needs from the system, loaded ahead in pieces by a caller with time to spare
// (waiting for the display's replies), so that no one piece keeps an answer waiting long.
#pragma once

namespace kivo {

// Piece 0 is libpng with zlib and libm, which FreeType brings; piece 1 FreeType with brotli. A piece
// loaded twice costs nothing; one that cannot be loaded is said when a font is opened.
constexpr int kTextLibraryPieces = 2;
void LoadTextLibraryPiece(int piece);

} // namespace kivo
