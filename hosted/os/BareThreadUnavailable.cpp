// No bare thread: builds for other processors, and the sanitizer builds, whose run-time must know
// every thread it stops and scans.
#include <cerrno>

#include "hosted/os/BareThread.h"

namespace kivo::bare {

bool StartThread(void* /*stackTop*/, void (* /*entry*/)(void*), void* /*argument*/)
{
    return false;
}

long Advise(void* /*start*/, size_t /*length*/, int /*advice*/)
{
    return -ENOSYS;
}

void WaitWhile(const std::atomic<uint32_t>& /*word*/, uint32_t /*expected*/)
{
}

void Wake(const std::atomic<uint32_t>& /*word*/)
{
}

} // namespace kivo::bare
