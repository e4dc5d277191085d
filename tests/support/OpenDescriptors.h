// What a running process holds open or has mapped, as /proc shows it.
#pragma once

#include <sys/types.h>

#include <string>

namespace kivo::test {

// The signalfds the process `pid` holds open; -1 when its descriptors cannot be read.
int SignalDescriptors(pid_t pid);

// Whether the process `pid` has a file whose name starts with `name` ("libfreetype.so") mapped.
bool MapsFile(pid_t pid, const std::string& name);

} // namespace kivo::test
