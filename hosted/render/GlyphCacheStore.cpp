// The glyph cache folder: $XDG_CACHE_HOME/kivo, else $HOME/.cache/kivo, made 0700 as needed; a file a
// face, index and height, read in one go and replaced by a rename so that no reader sees half of one.
#include "hosted/render/GlyphCacheStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <new>

#include "hosted/os/WriteAll.h"

namespace kivo {
namespace {

constexpr size_t kPathRoom = 4096;
constexpr mode_t kFolderMode = 0700;
// A write takes well under a second; a new file older than this was left by a writer that died.
constexpr time_t kLeftBehindSeconds = 10;

uint64_t Fnv(uint64_t hash, const char* text, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        hash = (hash ^ static_cast<uint8_t>(text[i])) * 0x100000001B3;
    }
    return hash;
}

bool Absolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}

// A folder that is there, or made now; the folders above it must be there.
bool FolderThere(const char* path)
{
    return mkdir(path, kFolderMode) == 0 || errno == EEXIST;
}

// The cache folder's path in `folder`; with `make`, the folders on the way are made where missing.
// False when the environment names none or it cannot be had.
bool CacheFolder(char (&folder)[kPathRoom], bool make)
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    int length = 0;
    if (Absolute(cache)) {
        if (make && !FolderThere(cache)) {
            return false;
        }
        length = snprintf(folder, sizeof folder, "%s/kivo", cache);
    } else if (Absolute(home)) {
        length = snprintf(folder, sizeof folder, "%s/.cache", home);
        if (length <= 0 || static_cast<size_t>(length) >= sizeof folder || (make && !FolderThere(folder))) {
            return false;
        }
        length = snprintf(folder, sizeof folder, "%s/.cache/kivo", home);
    } else {
        return false;
    }
    return length > 0 && static_cast<size_t>(length) < sizeof folder && (!make || FolderThere(folder));
}

// The file's name in the folder: the face's path hashed, its index and the height.
bool FileName(const GlyphCacheKey& key, char (&name)[64])
{
    uint64_t hash = Fnv(0xCBF29CE484222325, key.facePath, key.facePathLength);
    int length = snprintf(name, sizeof name, "glyphs-%016llx-%d-%d", static_cast<unsigned long long>(hash),
                          key.faceIndex, key.pixelHeight);
    return length > 0 && static_cast<size_t>(length) < sizeof name;
}

bool FilePath(const GlyphCacheKey& key, char (&path)[kPathRoom])
{
    char folder[kPathRoom];
    char name[64];
    if (!CacheFolder(folder, false) || !FileName(key, name)) {
        return false;
    }
    int length = snprintf(path, sizeof path, "%s/%s", folder, name);
    return length > 0 && static_cast<size_t>(length) < sizeof path;
}

FileStamp StampFrom(const struct stat& status)
{
    FileStamp stamp;
    stamp.device = status.st_dev;
    stamp.inode = status.st_ino;
    stamp.size = status.st_size;
    stamp.mtimeSeconds = status.st_mtim.tv_sec;
    stamp.mtimeNanoseconds = status.st_mtim.tv_nsec;
    return stamp;
}

// The FreeType a file names is still the one it was: the dynamic loader's search is the same, and the
// file at its path is.
bool SameFreeType(const GlyphCacheKey& stored, const GlyphCacheKey& wanted)
{
    char path[kMaxCachedPath + 1];
    std::memcpy(path, stored.freeTypePath, stored.freeTypePathLength);
    path[stored.freeTypePathLength] = '\0';
    FileStamp now;
    return stored.librarySearch == wanted.librarySearch && StampOf(path, now) && now == stored.freeType;
}

bool SameFace(const GlyphCacheKey& stored, const GlyphCacheKey& wanted)
{
    return stored.facePathLength == wanted.facePathLength &&
           std::memcmp(stored.facePath, wanted.facePath, wanted.facePathLength) == 0 && stored.face == wanted.face &&
           stored.faceIndex == wanted.faceIndex && stored.pixelHeight == wanted.pixelHeight;
}

// Removes the new files that writers killed halfway left, which are older than any being written.
void SweepLeftBehind(int folder)
{
    int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = listing >= 0 ? fdopendir(listing) : nullptr;
    if (entries == nullptr) {
        if (listing >= 0) {
            close(listing);
        }
        return;
    }
    time_t now = time(nullptr);
    while (const dirent* entry = readdir(entries)) {
        size_t length = std::strlen(entry->d_name);
        struct stat status;
        if (length > 4 && std::strncmp(entry->d_name, "glyphs-", 7) == 0 &&
            std::strcmp(entry->d_name + length - 4, ".new") == 0 &&
            fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            status.st_mtim.tv_sec + kLeftBehindSeconds < now) {
            unlinkat(folder, entry->d_name, 0);
        }
    }
    closedir(entries);
}

// Into a new file of this process's beside the old, then renamed over it: a link or anyone's file
// where the new one would go makes the write fail (and is removed once it is old, never followed),
// and one where the old one is is replaced, not followed.
bool Replace(int folder, const char* name, const uint8_t* bytes, size_t size)
{
    char temporary[96];
    int length = snprintf(temporary, sizeof temporary, "%s.%ld.new", name, static_cast<long>(getpid()));
    if (length <= 0 || static_cast<size_t>(length) >= sizeof temporary) {
        return false;
    }
    constexpr int kCreate = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int descriptor = openat(folder, temporary, kCreate, 0600);
    if (descriptor < 0 && errno == EEXIST) {
        SweepLeftBehind(folder);
        descriptor = openat(folder, temporary, kCreate, 0600);
    }
    bool written = descriptor >= 0 && WriteAll(descriptor, bytes, size);
    written = descriptor >= 0 && close(descriptor) == 0 && written;
    bool renamed = written && renameat(folder, temporary, folder, name) == 0;
    if (descriptor >= 0 && !renamed) {
        unlinkat(folder, temporary, 0);
    }
    // After the rename, which a writer killed soon after its frame has little time for.
    SweepLeftBehind(folder);
    return renamed;
}

} // namespace

bool CacheFolderNamed()
{
    return Absolute(std::getenv("XDG_CACHE_HOME")) || Absolute(std::getenv("HOME"));
}

bool StampOf(const char* path, FileStamp& stamp)
{
    struct stat status;
    if (path == nullptr || stat(path, &status) != 0) {
        return false;
    }
    stamp = StampFrom(status);
    return true;
}

uint64_t LibrarySearch()
{
    uint64_t hash = 0xCBF29CE484222325;
    for (const char* name : {"LD_LIBRARY_PATH", "LD_PRELOAD"}) {
        const char* value = std::getenv(name);
        // Unset and empty differ from each other only in the mark, which keeps "a" + "" from "" + "a".
        hash = Fnv(hash, value != nullptr ? "=" : "-", 1);
        if (value != nullptr) {
            hash = Fnv(hash, value, std::strlen(value) + 1);
        }
    }
    return hash;
}

bool StoredGlyphs::Read(const GlyphCacheKey& wanted)
{
    bytes_.reset();
    view_ = GlyphCacheView{};
    char path[kPathRoom];
    if (!FilePath(wanted, path)) {
        return false;
    }
    int descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) {
        return false;
    }
    struct stat status;
    bool readable = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
                    status.st_size > 0 && static_cast<size_t>(status.st_size) <= kMaxGlyphCacheBytes;
    size_t size = readable ? static_cast<size_t>(status.st_size) : 0;
    if (readable) {
        bytes_.reset(new (std::nothrow) uint8_t[size]);
    }
    // A file that changes while it is read is read short or fails its checksum.
    bool read = bytes_ != nullptr && ::read(descriptor, bytes_.get(), size) == static_cast<ssize_t>(size);
    close(descriptor);
    if (!read || !view_.Parse(bytes_.get(), size) || !SameFace(view_.key(), wanted) ||
        !SameFreeType(view_.key(), wanted)) {
        bytes_.reset();
        view_ = GlyphCacheView{};
        return false;
    }
    return true;
}

bool StoreGlyphs(const GlyphCacheContents& contents)
{
    size_t size = GlyphCacheBytes(contents);
    char folderPath[kPathRoom];
    char name[64];
    if (size == 0 || !CacheFolder(folderPath, true) || !FileName(contents.key, name)) {
        return false;
    }
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size]);
    int folder = open(folderPath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (bytes == nullptr || folder < 0) {
        if (folder >= 0) {
            close(folder);
        }
        return false;
    }
    WriteGlyphCache(contents, bytes.get());
    // Only a folder of the user's own, which no one else can put a file into.
    struct stat status;
    bool stored = fstat(folder, &status) == 0 && status.st_uid == geteuid() && (status.st_mode & 022) == 0 &&
                  Replace(folder, name, bytes.get(), size);
    close(folder);
    return stored;
}

} // namespace kivo
