// The names by which a program reaches a descriptor it was given, read without touching the file system.
#include "hosted/toolkit/script/DescriptorName.h"

#include <unistd.h>

#include <charconv>

namespace kivo {

int DescriptorOfName(std::string_view name)
{
    if (name == "/dev/stdout") {
        return STDOUT_FILENO;
    }
    if (name == "/dev/stderr") {
        return STDERR_FILENO;
    }
    for (std::string_view folder : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/")}) {
        if (name.size() > folder.size() && name.substr(0, folder.size()) == folder) {
            std::string_view digits = name.substr(folder.size());
            // The kernel knows no other spelling: /dev/fd/07 and /dev/fd/-0 name no descriptor.
            bool plain = digits[0] >= '0' && digits[0] <= '9' && (digits[0] != '0' || digits.size() == 1);
            int fd = -1;
            auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
            if (plain && error == std::errc() && end == digits.data() + digits.size()) {
                return fd;
            }
        }
    }
    return -1;
}

} // namespace kivo
