// What a running process holds open, as /proc shows it.
#pragma once

#include <sys/types.h>

namespace kivo::test {

// The signalfds the process `pid` holds open; -1 when its descriptors cannot be read.
int SignalDescriptors(pid_t pid);

} // namespace kivo::test
