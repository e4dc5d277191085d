// The Kivo root on the host and the lexical mapping of Kivo paths into it.
#include "hosted/os/KivoRoot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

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
    FolderAliases aliases;
    std::string_view name(part, size);
    // A folder whose names cannot be held in memory is one whose aliases are unknown.
    if (ReadFolderNames(path.length == 0 ? "/" : path.text, path.rootLength, aliases, nullptr)) {
        if (const std::string* host = aliases.HostNameOf(name)) {
            name = *host;
        }
    }
    return Append(path, "/", 1) && Append(path, name.data(), name.size());
}

// The root of this program's own file, looked up once; null when no folder above it is named APPS.
const char* OwnRoot()
{
    static HostPath root;
    static bool found = false;
    static bool looked = false;
    if (!looked) {
        looked = true;
        char self[PATH_MAX];
        ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
        if (length > 0) {
            self[length] = '\0';
            found = RootOfProgram(self, root);
        }
    }
    return found ? root.text : nullptr;
}

} // namespace

bool RootOfProgram(const char* programPath, HostPath& root)
{
    root.length = 0;
    root.rootLength = 0;
    root.text[0] = '\0';
    std::string_view folder(programPath);
    size_t slash = folder.rfind('/');
    while (slash != std::string_view::npos) {
        folder = folder.substr(0, slash);
        slash = folder.rfind('/');
        std::string_view name = slash == std::string_view::npos ? folder : folder.substr(slash + 1);
        if (name == "APPS") {
            std::string_view above = slash == std::string_view::npos ? "." : folder.substr(0, slash);
            if (above.empty()) {
                above = "/";
            }
            return Append(root, above.data(), above.size());
        }
    }
    return false;
}

const char* KivoRootFolder()
{
    // Read on every call so that a changed setting takes effect for the next path.
    const char* root = getenv("KIVO_ROOT");
    return root != nullptr && root[0] != '\0' ? root : OwnRoot();
}

void SayWhenTheRootIsUnusable()
{
    static bool said = false;
    if (said) {
        return;
    }
    const char* root = KivoRootFolder();
    if (root == nullptr) {
        said = true;
        fprintf(stderr, "kivo: no Kivo root: KIVO_ROOT is not set and no folder named APPS holds this program\n");
        return;
    }
    struct stat status;
    const char* problem = nullptr;
    if (stat(root, &status) != 0) {
        problem = errno == ENOENT || errno == ENOTDIR ? "does not exist" : nullptr;
    } else if (!S_ISDIR(status.st_mode)) {
        problem = "is no folder";
    } else {
        // In a buffer of its own: the listing that failed may have failed for want of memory.
        HostPath apps;
        bool fits = Append(apps, root, strlen(root)) && Append(apps, "/APPS", 5);
        if (fits && (stat(apps.text, &status) != 0 ? errno == ENOENT || errno == ENOTDIR : !S_ISDIR(status.st_mode))) {
            problem = "has no APPS folder";
        }
    }
    if (problem != nullptr) {
        said = true;
        fprintf(stderr, "kivo: the Kivo root \"%s\" %s\n", root, problem);
    }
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
    if (root == nullptr) {
        return false;
    }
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
