// Fresh memory of the heap given its pages on another core, ahead of its first write.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kivo {

// Asks for the pages of [start, start + length) to be made soon by a worker on another core, so
// that the first writes find them there; what the range holds stays as it is. The first request
// starts the worker. Returns a ticket for PopulatedBy, or 0 when the request is not taken (no worker
// can run here, the kernel cannot populate, or earlier requests still wait): the first writes then
// fault the pages in as they would have.
uint32_t PopulateSoon(void* start, size_t length);
// Returns once the request of `ticket` (0 for none) and those before it are done.
void WaitForPopulated(uint32_t ticket);
// Returns once the worker touches no range asked for so far: before such a range is unmapped or moved.
void WaitForPopulating();

} // namespace kivo
