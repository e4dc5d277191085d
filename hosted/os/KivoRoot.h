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

// The host folder that is the Kivo root: $KIVO_ROOT, or when it is unset or empty the root that holds
// this program's own file (see RootOfProgram); null when there is neither.
const char* KivoRootFolder();

// The root of a program at `programPath`: the folder above the nearest folder named APPS that holds
// it, as a launcher lies in ROOT/APPS and its programs in ROOT/APPS/KIVOFRMS and in bundles there. So
// an installed or moved tree finds its own root, and no build path is compiled in. False when no
// folder above the program is so named.
bool RootOfProgram(const char* programPath, HostPath& root);

// One line on standard error, once a process, when the root is missing, no folder or has no APPS
// folder; nothing when the root is sound (then a folder that cannot be read is no fault of the root).
void SayWhenTheRootIsUnusable();

// Resolves `kivoPath` lexically inside the root: empty parts and "." are dropped, ".." goes up one
// part but never above the root, and a path without a leading '/' counts from the root too. So no
// Kivo path names a host file outside the root except through links placed inside it. A part that
// names nothing in its folder but is the alias of a long name there (see NameAlias.h) becomes that
// name, folder by folder. False for a null or empty path and for a result longer than the buffer.
bool MapKivoPath(const char* kivoPath, HostPath& hostPath);

} // namespace kivo
