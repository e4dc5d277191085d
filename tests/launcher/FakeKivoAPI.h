// A stand-in for the OS library's folder listing and program start, so that the launcher's own code
// can be fed crafted listings and its start requests read back.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kivo::test {

struct FakeOs {
    // The names the next listing holds, in this order; `count` overrides the count written.
    std::vector<std::string> names;
    bool hasCount = false;
    int count = 0;
    bool unreadable = false;

    // What the launcher asked for.
    std::vector<std::string> listedPaths;
    std::vector<int> listedModes;
    int disposed = 0;
    int deleted = 0;
    std::vector<std::string> startedPaths;
    std::vector<int> startedModes;

    // The process snapshot: each record's image name and thread id, and the caller's own id.
    std::vector<std::pair<std::string, uint32_t>> processes;
    uint32_t ownThreadId = 0;
    // The snapshot and thread-id calls in the order they came ("snapshot", "tid", "read").
    std::vector<std::string> calls;
    size_t nextRecord = 0;
};

// The one fake every test of this binary talks to; reset it in each test.
FakeOs& Fake();

} // namespace kivo::test
