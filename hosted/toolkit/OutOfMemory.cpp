// Memory that runs out in the toolkit's standard containers: the core types' line and status 1.
#include "hosted/toolkit/OutOfMemory.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace kivo {

void EndOnOutOfMemory(void (*step)(void* context), void* context)
{
    try {
        step(context);
    } catch (const std::bad_alloc&) {
        printf("ERROR: [Array] out of memory\n");
        exit(1);
    }
}

} // namespace kivo
