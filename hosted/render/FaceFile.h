// A font file as the renderer hands it to FreeType: mapped privately, with the tables it never reads
// hidden.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kivo {

struct FaceFile {
    uint8_t* bytes = nullptr;
    size_t size = 0;
};

// The regular file at `path`, mapped so that only the pages written to are copied; empty when it is
// no such file or cannot be mapped.
FaceFile MapFaceFile(const char* path);
void UnmapFaceFile(FaceFile file);

// Renames, in the table directory of face `faceIndex`, the tables that text drawn unkerned never
// needs: FreeType would otherwise check every kerning pair when the face opens. Anything that is not a
// table directory is left as it is.
void HideUnreadTables(FaceFile file, int32_t faceIndex);

// Leaves in face `faceIndex`'s character map table only the map FreeType would look characters up
// in, since it checks every map in full when the face opens; true when others were left out. Should
// FreeType turn that one down, the caller opens the face again with all of them.
bool KeepUnicodeMapOnly(FaceFile file, int32_t faceIndex);

} // namespace kivo
