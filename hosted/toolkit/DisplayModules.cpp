// Displays as modules: a program that is shown on one display never loads the libraries of another,
// and one on the headless display loads none.
#include "hosted/toolkit/DisplayModules.h"

#include <dlfcn.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

// Each program that shows windows says where its modules lie from its own folder (the build makes
// the definition); a program without it finds none.
extern "C" [[gnu::weak]] const char kivo_display_modules_from_program[];

namespace kivo {
namespace {

// The folder of the program's own file, links resolved: from /proc, else from the name it was
// started by.
std::string ProgramFolder()
{
    char path[PATH_MAX];
    ssize_t got = readlink("/proc/self/exe", path, sizeof path - 1);
    if (got > 0) {
        path[got] = '\0';
    } else {
        const char* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
        if (started == nullptr || realpath(started, path) == nullptr) {
            return "";
        }
    }
    std::string folder(path);
    return folder.substr(0, folder.rfind('/') + 1);
}

} // namespace

// The module stays loaded: the display it opens, and its windows, live until the program ends. What it
// uses of the platform it takes from the program. It is bound lazily: binding it whole would bind its
// window system's libraries whole too, which made an X11 start cost 40% more; the build's module
// test binds every module whole instead.
DisplayOpening OpenDisplayModule(const char* file, const char* named, bool mayGiveWay, EventWait& wait)
{
    DisplayOpening opening;
    std::string folder = ProgramFolder();
    if (kivo_display_modules_from_program == nullptr || folder.empty()) {
        opening.reason = std::string("this program cannot find its display module ") + file;
        return opening;
    }
    std::string path = folder + kivo_display_modules_from_program + "/" + file;
    void* module = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (module == nullptr) {
        const char* why = dlerror();
        opening.reason = why != nullptr ? why : path + " cannot be loaded";
        return opening;
    }
    const auto* open = static_cast<const DisplayOpener*>(dlsym(module, "kivo_display_open"));
    if (open == nullptr || *open == nullptr) {
        opening.reason = path + " holds no display";
        return opening;
    }
    // The display waits through the program's one wait, where the accessibility bus is watched too.
    return (*open)(named, mayGiveWay, wait);
}

} // namespace kivo
