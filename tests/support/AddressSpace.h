// Running out of memory on purpose: a child process limits its own address space.
#pragma once

#include <cstddef>

namespace kivo::test {

// From now on the calling process may take only the address space it has plus `extra` bytes.
void LimitAddressSpace(size_t extra);

} // namespace kivo::test
