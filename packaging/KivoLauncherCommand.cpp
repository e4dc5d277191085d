// kivo-launcher: starts the installed LAUNCHER.EX2 on the installed Kivo root unless KIVO_ROOT names one.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Both are found from this program's own file, never from its arguments or PATH, so that an
// installation moved as a whole still works and nothing the caller passes picks another program.
bool InstalledRoot(char (&root)[PATH_MAX])
{
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        return false;
    }
    self[length] = '\0';
    char* slash = std::strrchr(self, '/');
    if (slash == nullptr) {
        return false;
    }
    *slash = '\0';
    int written = std::snprintf(root, sizeof root, "%s/%s", self, KIVO_ROOT_FROM_BIN);
    return written > 0 && static_cast<size_t>(written) < sizeof root;
}

} // namespace

int main(int, char** argv)
{
    char root[PATH_MAX];
    char launcher[PATH_MAX];
    if (!InstalledRoot(root) ||
        static_cast<size_t>(std::snprintf(launcher, sizeof launcher, "%s/APPS/LAUNCHER.EX2", root)) >= sizeof launcher) {
        std::fprintf(stderr, "kivo-launcher: cannot find the installed Kivo root\n");
        return 127;
    }
    const char* chosen = std::getenv("KIVO_ROOT");
    if (chosen == nullptr || chosen[0] == '\0') {
        setenv("KIVO_ROOT", root, 1);
    }
    // The exec keeps this process: its name becomes the file's, LAUNCHER.EX2, which the guard looks for.
    char* alone[] = {launcher, nullptr};
    char** arguments = argv[0] != nullptr ? argv : alone;
    arguments[0] = launcher;
    execv(launcher, arguments);
    std::fprintf(stderr, "kivo-launcher: cannot start %s: %s\n", launcher, std::strerror(errno));
    return 127;
}
