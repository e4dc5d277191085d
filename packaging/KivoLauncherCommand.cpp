// kivo-launcher: starts the installed LAUNCHER.EX2 on the user's own Kivo root, or on the installed one,
// unless KIVO_ROOT names one.
#include <pwd.h>
#include <sys/stat.h>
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

// The user's own root, $XDG_DATA_HOME/kivo/root (~/.local/share/kivo/root), when its application
// folder is a folder: a user fills it with links to programs or small scripts of their own.
bool UserRoot(char (&root)[PATH_MAX])
{
    const char* data = std::getenv("XDG_DATA_HOME");
    int written = 0;
    // A relative XDG_DATA_HOME is to be ignored, as if it were unset.
    if (data != nullptr && data[0] == '/') {
        written = std::snprintf(root, sizeof root, "%s/kivo/root", data);
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') {
            const passwd* user = getpwuid(getuid());
            home = user != nullptr ? user->pw_dir : nullptr;
        }
        if (home == nullptr || home[0] != '/') {
            return false;
        }
        written = std::snprintf(root, sizeof root, "%s/.local/share/kivo/root", home);
    }
    char apps[PATH_MAX];
    struct stat status;
    return written > 0 && static_cast<size_t>(written) < sizeof root &&
           static_cast<size_t>(std::snprintf(apps, sizeof apps, "%s/APPS/KIVOFRMS", root)) < sizeof apps &&
           stat(apps, &status) == 0 && S_ISDIR(status.st_mode);
}

const char kUsage[] =
    "Usage: kivo-launcher [--help | --version]\n"
    "Starts the Kivo launcher: a window at the screen's top-right corner with a button for each\n"
    "program in the Kivo root's folder /APPS/KIVOFRMS. Its settings are environment variables:\n"
    "  KIVO_ROOT     the Kivo root, a host folder (default: ~/.local/share/kivo/root, or\n"
    "                $XDG_DATA_HOME/kivo/root, when it has APPS/KIVOFRMS; else the installed root)\n"
    "  KIVO_DISPLAY  wayland, x11 or headless (default: Wayland with WAYLAND_DISPLAY, else X11)\n"
    "  KIVO_SCALE    device pixels a side of one pixel, 1 to 4 (default: the display's)\n"
    "  KIVO_FONT     the font file to draw text with (default: DejaVu Sans or another sans font)\n"
    "  KIVO_SCREEN, KIVO_EVENTS, KIVO_SCREENSHOT, KIVO_DUMP: the headless display and event scripts\n"
    "See kivo-launcher(1).\n";

enum class Request { Run, Help, Version, Unknown };

// The command's own options come before any other argument ("--" ends them); the rest go to the
// launcher, which ignores them. `unknown` is the first option not understood.
Request RequestOf(char** argv, const char*& unknown)
{
    for (char** argument = argv + 1; *argument != nullptr; ++argument) {
        const char* text = *argument;
        if (std::strcmp(text, "--") == 0 || text[0] != '-' || text[1] == '\0') {
            return Request::Run;
        }
        if (std::strcmp(text, "--help") == 0) {
            return Request::Help;
        }
        if (std::strcmp(text, "--version") == 0) {
            return Request::Version;
        }
        unknown = text;
        return Request::Unknown;
    }
    return Request::Run;
}

} // namespace

int main(int, char** argv)
{
    const char* unknown = nullptr;
    switch (argv[0] != nullptr ? RequestOf(argv, unknown) : Request::Run) {
    case Request::Help:
        std::fputs(kUsage, stdout);
        return 0;
    case Request::Version:
        std::printf("kivo-launcher %s\n", KIVO_VERSION);
        return 0;
    case Request::Unknown:
        std::fprintf(stderr, "kivo-launcher: unknown option \"%s\"; kivo-launcher --help lists the options\n",
                     unknown);
        return 2;
    case Request::Run:
        break;
    }
    char root[PATH_MAX];
    char launcher[PATH_MAX];
    if (!InstalledRoot(root) ||
        static_cast<size_t>(std::snprintf(launcher, sizeof launcher, "%s/APPS/LAUNCHER.EX2", root)) >= sizeof launcher) {
        std::fprintf(stderr, "kivo-launcher: cannot find the installed Kivo root\n");
        return 127;
    }
    const char* chosen = std::getenv("KIVO_ROOT");
    char own[PATH_MAX];
    if (chosen == nullptr || chosen[0] == '\0') {
        setenv("KIVO_ROOT", UserRoot(own) ? own : root, 1);
    }
    // The exec keeps this process: its name becomes the file's, LAUNCHER.EX2, which the guard looks for.
    char* alone[] = {launcher, nullptr};
    char** arguments = argv[0] != nullptr ? argv : alone;
    arguments[0] = launcher;
    execv(launcher, arguments);
    std::fprintf(stderr, "kivo-launcher: cannot start %s: %s\n", launcher, std::strerror(errno));
    return 127;
}
