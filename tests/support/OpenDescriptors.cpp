// What a running process holds open or has mapped, as /proc shows it.
#include "tests/support/OpenDescriptors.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace kivo::test {

// Answers from the /proc entries of a process, comparing descriptor link targets or the last
// component of mapped paths.
int SignalDescriptors(pid_t pid)
{
    std::error_code error;
    std::filesystem::directory_iterator entries("/proc/" + std::to_string(pid) + "/fd", error);
    if (error) {
        return -1;
    }
    int count = 0;
    for (const auto& entry : entries) {
        std::error_code gone;
        // A descriptor closed during the walk gives an empty path instead of an exception, so it
        // is not counted.
        if (std::filesystem::read_symlink(entry.path(), gone).string() == "anon_inode:[signalfd]") {
            ++count;
        }
    }
    return count;
}

bool MapsFile(pid_t pid, const std::string& name)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // Without a '/', rfind gives npos and adding 1 wraps to 0, so the whole line is compared.
        if (line.substr(line.rfind('/') + 1).starts_with(name)) {
            return true;
        }
    }
    return false;
}

} // namespace kivo::test
