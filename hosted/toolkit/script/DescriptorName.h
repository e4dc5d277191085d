// The names by which a program reaches a descriptor it was given, read without touching the file system.
#pragma once

#include <string_view>

namespace kivo {

// The descriptor that `name` stands for: 1 for /dev/stdout, 2 for /dev/stderr, N for /dev/fd/N and
// /proc/self/fd/N, where N is written as the kernel writes it (no sign, no leading zero) and fits an
// int; -1 for any other name.
int DescriptorOfName(std::string_view name);

} // namespace kivo
