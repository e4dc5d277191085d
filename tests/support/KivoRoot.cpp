// A temporary Kivo root with its application folder.
#include "tests/support/KivoRoot.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace kivo::test {

// Builds a throwaway application tree for tests and counts program starts from the newlines in a
// marker file. Programs land under APPS/KIVOFRMS of the temporary folder the object owns, and the
// environment list points a child process at that root.
int StartsOf(const std::string& marker)
{
    std::string text = ReadFile(marker);
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

KivoRoot::KivoRoot()
{
    dir_.MakeDir("APPS/KIVOFRMS");
}

std::string KivoRoot::AddProgram(const std::string& relative, const std::string& content, int mode) const
{
    return dir_.WriteFile("APPS/KIVOFRMS/" + relative, content, mode);
}

void KivoRoot::AddEmptyPrograms(int count, const std::string& namesFile) const
{
    std::string folder = apps() + "/";
    std::ofstream names;
    if (!namesFile.empty()) {
        names.open(namesFile);
    }
    for (int i = 0; i < count; ++i) {
        // The name is 12 characters plus the terminator for up to seven digits; a count of 3 gives
        // P0000000.EX2 to P0000002.EX2.
        char name[32];
        std::snprintf(name, sizeof name, "P%07d.EX2", i);
        // Plain opens: a root of 100,000 programs is made in well under a second.
        int fd = open((folder + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0755);
        if (fd >= 0) {
            close(fd);
        }
        if (names.is_open()) {
            names << name << "\n";
        }
    }
}

std::vector<std::string> KivoRoot::Environment(const std::vector<std::string>& extra) const
{
    // An entry without '=' unsets that variable in the child. Changes apply in order, so `extra`
    // must come last: KIVO_SCALE=2 there wins over the bare KIVO_SCALE here.
    std::vector<std::string> environment = {"KIVO_ROOT=" + path(), "KIVO_DISPLAY", "KIVO_SCALE", "KIVO_SCREEN",
                                            "KIVO_EVENTS", "KIVO_SCREENSHOT", "KIVO_DUMP", "KIVO_FONT"};
    environment.insert(environment.end(), extra.begin(), extra.end());
    return environment;
}

} // namespace kivo::test
