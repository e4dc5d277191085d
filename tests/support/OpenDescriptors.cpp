// What a running process holds open, as /proc shows it.
#include "tests/support/OpenDescriptors.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace kivo::test {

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
        if (std::filesystem::read_symlink(entry.path(), gone).string() == "anon_inode:[signalfd]") {
            ++count;
        }
    }
    return count;
}

} // namespace kivo::test
