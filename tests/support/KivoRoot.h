// A temporary Kivo root with its application folder, for tests and benchmarks that run programs on one.
#pragma once

#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace kivo::test {

// A program that adds a line to "<its path>.ran" each time it starts, so a test can count its starts.
inline const char* const kCountingScript = "#!/bin/sh\necho >> \"$0.ran\"\n";

// The starts a counting program's marker file `marker` tells; 0 when it never started.
int StartsOf(const std::string& marker);

class KivoRoot {
public:
    // Makes the root and its APPS/KIVOFRMS.
    KivoRoot();

    const std::string& path() const { return dir_.path(); }
    const TempDir& dir() const { return dir_; }
    std::string apps() const { return dir_.path() + "/APPS/KIVOFRMS"; }

    // Writes the file `relative` inside the application folder, executable by default; its full path.
    std::string AddProgram(const std::string& relative, const std::string& content, int mode = 0755) const;
    // Adds `count` empty programs P0000000.EX2, P0000001.EX2, ...; their names go one a line to
    // `namesFile` when one is given, for the menus that read their entries from standard input.
    void AddEmptyPrograms(int count, const std::string& namesFile = "") const;

    // The environment changes (as ChildProcess takes them) of a program run on this root: KIVO_ROOT
    // names it and no other setting of the hosted platform comes from outside; then `extra`.
    std::vector<std::string> Environment(const std::vector<std::string>& extra = {}) const;

private:
    TempDir dir_;
};

} // namespace kivo::test
