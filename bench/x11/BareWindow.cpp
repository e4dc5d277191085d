// The least Xlib program that shows a window: the floor the launcher's time to a mapped window is
// measured against. Given a folder, it first reads that folder's names with readdir, the least that
// any launcher of the folder must do besides. Given a size in bytes as well, it then writes that much
// fresh memory, a page at a time, on huge pages where the system gives them, as a heap that grows
// does: what a launcher's structures for that folder cost before any of its own work.
#include <X11/Xlib.h>
#include <dirent.h>
#include <sys/mman.h>

#include <cstdlib>

namespace {

bool TouchFreshMemory(size_t bytes)
{
    constexpr size_t kPage = 4096;
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        return false;
    }
    madvise(memory, bytes, MADV_HUGEPAGE);
    auto* pages = static_cast<volatile char*>(memory);
    for (size_t at = 0; at < bytes; at += kPage) {
        pages[at] = 1;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1) {
        DIR* folder = opendir(argv[1]);
        if (folder == nullptr) {
            return 1;
        }
        while (readdir(folder) != nullptr) {
        }
        closedir(folder);
    }
    if (argc > 2 && !TouchFreshMemory(std::strtoull(argv[2], nullptr, 10))) {
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return 1;
    }
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 132, 224, 0, 0, 0);
    XMapWindow(display, window);
    XFlush(display);
    // Stays until it is killed, as the launcher does.
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
    }
}
