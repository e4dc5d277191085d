// Mapping a font file and hiding the tables that opening a face would read for nothing. What is hidden
// or trimmed may change the glyphs: a change here counts kGlyphCacheVersion up.
#include "hosted/render/FaceFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace kivo {
namespace {

// The kerning pairs: drawing does not kern. The names stay, though nothing shows them: FreeType
// knows by its family name a face that cannot do without its hinting.
constexpr uint32_t kKerningTag = 0x6B65726E;
// The first letter becomes one no tag starts with; the other three keep hidden tables apart.
constexpr uint32_t kHiddenMark = 0x7E000000;

constexpr uint32_t kCollectionTag = 0x74746366;
constexpr uint32_t kCharacterMapTag = 0x636D6170;
constexpr size_t kMapRecord = 8;
constexpr size_t kDirectoryHeader = 12;
constexpr size_t kTableRecord = 16;

uint32_t Read16(const uint8_t* at)
{
    return uint32_t{at[0]} << 8 | at[1];
}

uint32_t Read32(const uint8_t* at)
{
    return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3];
}

void Write32(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

// Where face `faceIndex`'s table directory starts; `file.size` when there is none. The index's upper
// half names an instance of a variable face, which shares the directory.
size_t DirectoryOf(FaceFile file, int32_t faceIndex)
{
    if (file.size < kDirectoryHeader || faceIndex < 0) {
        return file.size;
    }
    faceIndex &= 0xFFFF;
    if (Read32(file.bytes) != kCollectionTag) {
        return faceIndex == 0 ? 0 : file.size;
    }
    uint32_t faces = Read32(file.bytes + 8);
    size_t entry = kDirectoryHeader + 4 * static_cast<size_t>(faceIndex);
    if (static_cast<uint32_t>(faceIndex) >= faces || entry + 4 > file.size) {
        return file.size;
    }
    return Read32(file.bytes + entry);
}

// Calls visit(record) for each record of face `faceIndex`'s table directory that the file holds.
template <typename Visit>
void EachTable(FaceFile file, int32_t faceIndex, Visit visit)
{
    size_t directory = DirectoryOf(file, faceIndex);
    if (directory >= file.size || file.size - directory < kDirectoryHeader) {
        return;
    }
    size_t tables = Read16(file.bytes + directory + 4);
    size_t room = (file.size - directory - kDirectoryHeader) / kTableRecord;
    for (size_t i = 0; i < tables && i < room; ++i) {
        visit(file.bytes + directory + kDirectoryHeader + i * kTableRecord);
    }
}

// The map FreeType looks characters up in: the last for all of Unicode, else the last for its basic
// plane; -1 when there is none.
int32_t UnicodeMapOf(const uint8_t* records, size_t count)
{
    int32_t whole = -1;
    int32_t basic = -1;
    for (size_t i = 0; i < count; ++i) {
        uint32_t platform = Read16(records + i * kMapRecord);
        uint32_t encoding = Read16(records + i * kMapRecord + 2);
        if ((platform == 3 && encoding == 10) || (platform == 0 && encoding == 4)) {
            whole = static_cast<int32_t>(i);
        } else if ((platform == 3 && encoding == 1) || (platform == 0 && encoding <= 3)) {
            basic = static_cast<int32_t>(i);
        }
    }
    return whole >= 0 ? whole : basic;
}

bool KeepUnicodeMap(FaceFile file, size_t offset, size_t length)
{
    if (offset > file.size || std::min(length, file.size - offset) < 4) {
        return false;
    }
    uint8_t* map = file.bytes + offset;
    size_t count = Read16(map + 2);
    if (count < 2 || count > (std::min(length, file.size - offset) - 4) / kMapRecord) {
        return false;
    }
    int32_t chosen = UnicodeMapOf(map + 4, count);
    if (chosen < 0) {
        return false;
    }
    std::swap_ranges(map + 4, map + 4 + kMapRecord, map + 4 + static_cast<size_t>(chosen) * kMapRecord);
    map[2] = 0;
    map[3] = 1;
    return true;
}

} // namespace

FaceFile MapFaceFile(const char* path)
{
    int descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) {
        return FaceFile{};
    }
    struct stat status;
    FaceFile file;
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        size_t size = static_cast<size_t>(status.st_size);
        void* bytes = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, descriptor, 0);
        if (bytes != MAP_FAILED) {
            file = FaceFile{static_cast<uint8_t*>(bytes), size};
        }
    }
    close(descriptor);
    return file;
}

void UnmapFaceFile(FaceFile file)
{
    if (file.bytes != nullptr) {
        munmap(file.bytes, file.size);
    }
}

void HideUnreadTables(FaceFile file, int32_t faceIndex)
{
    EachTable(file, faceIndex, [](uint8_t* record) {
        uint32_t tag = Read32(record);
        if (tag == kKerningTag) {
            Write32(record, kHiddenMark | (tag & 0x00FFFFFF));
        }
    });
}

bool KeepUnicodeMapOnly(FaceFile file, int32_t faceIndex)
{
    bool kept = false;
    EachTable(file, faceIndex, [file, &kept](uint8_t* record) {
        if (Read32(record) == kCharacterMapTag) {
            kept = KeepUnicodeMap(file, Read32(record + 8), Read32(record + 12)) || kept;
        }
    });
    return kept;
}

} // namespace kivo
