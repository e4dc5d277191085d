// The Kivo root on the host and the lexical mapping of Kivo paths into it.
#include "hosted/os/KivoRoot.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "hosted/os/NameAlias.h"

namespace kivo {
namespace {

// Appends `size` bytes; false when the buffer (with its NUL) would overflow.
bool Append(HostPath& path, const char* text, size_t size)
{
    if (size >= sizeof path.text - path.length) {
        return false;
    }
    memcpy(path.text + path.length, text, size);
    path.length += size;
    path.text[path.length] = '\0';
    return true;
}

// Appends the part; an alias that names nothing here is replaced by the long name it stands for.
bool AppendPart(HostPath& path, const char* part, size_t size)
{
    size_t folderLength = path.length;
    if (!Append(path, "/", 1) || !Append(path, part, size)) {
        return false;
    }
    struct stat status;
    if (!LooksLikeAlias(std::string_view(part, size)) || lstat(path.text, &status) == 0) {
        return true;
    }
    path.length = folderLength;
    path.text[folderLength] = '\0';
    std::string folder(path.length == 0 ? "/" : path.text);
    FolderAliases aliases;
    std::string_view name(part, size);
    if (ReadFolderNames(folder.c_str(), path.rootLength, aliases, nullptr)) {
        if (const std::string* host = aliases.HostNameOf(name)) {
            name = *host;
        }
    }
    return Append(path, "/", 1) && Append(path, name.data(), name.size());
}

} // namespace

const char* KivoRootFolder()
{
    // Read on every call so that a changed setting takes effect for the next path.
    const char* root = getenv("KIVO_ROOT");
    return root != nullptr && root[0] != '\0' ? root : KIVO_DEFAULT_ROOT;
}

bool MapKivoPath(const char* kivoPath, HostPath& hostPath)
{
    hostPath.length = 0;
    hostPath.rootLength = 0;
    hostPath.text[0] = '\0';
    if (kivoPath == nullptr || kivoPath[0] == '\0') {
        return false;
    }
    const char* root = KivoRootFolder();
    size_t rootLength = strlen(root);
    // Trailing slashes of the root would double up; a root of "/" becomes "", the host's own root.
    while (rootLength > 0 && root[rootLength - 1] == '/') {
        --rootLength;
    }
    if (!Append(hostPath, root, rootLength)) {
        return false;
    }
    hostPath.rootLength = rootLength;
    const char* part = kivoPath;
    while (*part != '\0') {
        const char* end = part;
        while (*end != '\0' && *end != '/') {
            ++end;
        }
        size_t size = static_cast<size_t>(end - part);
        if (size == 2 && part[0] == '.' && part[1] == '.') {
            // Up one part, but the root's own text is never cut into.
            while (hostPath.length > rootLength && hostPath.text[hostPath.length - 1] != '/') {
                --hostPath.length;
            }
            if (hostPath.length > rootLength) {
                --hostPath.length;
            }
            hostPath.text[hostPath.length] = '\0';
        } else if (size > 0 && !(size == 1 && part[0] == '.')) {
            if (!AppendPart(hostPath, part, size)) {
                return false;
            }
        }
        part = *end == '/' ? end + 1 : end;
    }
    // The root itself: the host's "/" when the root is the host's root.
    if (hostPath.length == 0) {
        return Append(hostPath, "/", 1);
    }
    return true;
}

} // namespace kivo
