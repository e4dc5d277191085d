// Loads each display module named on the command line with every symbol bound at once, in a program
// linked as the toolkit's programs are: a name the module takes from the program but the program
// does not show fails here, with the loader's line, and not at the first call on some display.
#include <dlfcn.h>

#include <cstdio>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        void* module = dlopen(argv[i], RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            std::printf("%s\n", dlerror());
            return 1;
        }
        if (dlsym(module, "kivo_display_open") == nullptr) {
            std::printf("%s: no kivo_display_open\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
