// A launcher on a test's compositor with its Wayland traffic traced, for tests that read what it asked.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/KivoRoot.h"

namespace kivo::test {

// Starts `launcher` on `root` with the compositor's `environment` and WAYLAND_DEBUG=client, its output
// in files of `outputDir` (the trace is its standard error), and waits up to 10 s for its first
// buffer to be attached.
std::unique_ptr<ChildProcess> StartTracedLauncher(const std::string& launcher, const KivoRoot& root,
    std::vector<std::string> environment, const std::string& outputDir);

// Whether the traced launcher has attached a buffer: its window shows.
bool AttachedABuffer(const ChildProcess& launcher);

} // namespace kivo::test
