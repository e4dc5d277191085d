// Where the Kivo file system lies on the host, and how a Kivo path maps into it.
#pragma once

#include <climits>
#include <cstddef>

namespace kivo {

// A host path in a fixed buffer, so that mapping allocates nothing.
struct HostPath {
    char text[PATH_MAX];
    size_t length = 0;
    // The root's part of the text.
    size_t rootLength = 0;
};

// The host folder that is the Kivo root: $KIVO_ROOT, or the build's demo root when it is unset or empty.
const char* KivoRootFolder();

// Resolves `kivoPath` lexically inside the root: empty parts and "." are dropped, ".." goes up one
// part but never above the root, and a path without a leading '/' counts from the root too. So no
// Kivo path names a host file outside the root except through links placed inside it. A part that
// names nothing in its folder but is the alias of a long name there (see NameAlias.h) becomes that
// name, folder by folder. False for a null or empty path and for a result longer than the buffer.
bool MapKivoPath(const char* kivoPath, HostPath& hostPath);

} // namespace kivo
