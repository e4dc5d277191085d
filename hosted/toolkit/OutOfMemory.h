// The toolkit's standard containers throw when memory runs out, and the toolkit is built without
// exceptions: where it is entered, such a throw ends the process as the core types do.
#pragma once

namespace kivo {

// Calls step(context); a std::bad_alloc out of it prints "ERROR: [Array] out of memory" and ends
// the process with status 1. The one place in the toolkit built with exceptions.
void EndOnOutOfMemory(void (*step)(void* context), void* context);

template <typename Step>
void EndOnOutOfMemory(Step step)
{
    EndOnOutOfMemory([](void* context) { (*static_cast<Step*>(context))(); }, &step);
}

} // namespace kivo
