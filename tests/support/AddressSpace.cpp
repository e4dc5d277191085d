// Running out of memory on purpose: a child process limits its own address space.
#include "tests/support/AddressSpace.h"

#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace kivo::test {

void LimitAddressSpace(size_t extra)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    size_t kib = 0;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0) {
            kib = std::strtoul(line.c_str() + 7, nullptr, 10);
        }
    }
    rlimit limit{};
    limit.rlim_cur = kib * 1024 + extra;
    limit.rlim_max = limit.rlim_cur;
    setrlimit(RLIMIT_AS, &limit);
}

} // namespace kivo::test
