// Shared pieces of the OS tests: a temporary Kivo root, the probe program and its reports.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/KivoRoot.h"

namespace kivo::test {

// Points KIVO_ROOT at a fresh Kivo root for the object's lifetime.
class ScopedKivoRoot {
public:
    ScopedKivoRoot();
    ~ScopedKivoRoot();
    ScopedKivoRoot(const ScopedKivoRoot&) = delete;
    ScopedKivoRoot& operator=(const ScopedKivoRoot&) = delete;

    const TempDir& dir() const { return root_.dir(); }
    const std::string& path() const { return root_.path(); }

private:
    KivoRoot root_;
    std::string previous_;
    bool hadPrevious_ = false;
};

// Copies the probe program to `relative` inside `dir`, executable; returns the full path.
std::string InstallProbe(const TempDir& dir, const std::string& relative);

// The key=value lines of a probe's report, once the file appears (empty after timeoutMs).
std::map<std::string, std::string> WaitForReport(const std::string& path, int timeoutMs = 10000);

// The process-state letters of the living (or zombie) children of `parent`.
std::vector<char> ChildStates(pid_t parent);

} // namespace kivo::test
