// The single-instance guard: one pass over a process snapshot, taken before the own id is asked for.
#include "startup/SingleInstanceGuard.h"

#include <cstdint>

#include "platform/KivoAPI.h"

bool AnotherLauncherRuns()
{
    KivoAPI::CString ownImageName("LAUNCHER.EX2", -1);
    // The copy is empty only when its memory could not be had; it would then match no record.
    if (ownImageName.c_str()[0] == '\0') {
        printf("ERROR: [Array] out of memory\n");
        exit(1);
    }
    syscall_set_ps_dump();
    uint32_t ownThreadId = syscall_get_tid();
    bool found = false;
    ProcessRecord record;
    // The snapshot is read to its end, also once another copy is found.
    while (syscall_read_ps_dump(&record) == 0) {
        if (!found && ownImageName == record.imageName && record.threadId != ownThreadId) {
            found = true;
        }
    }
    if (found) {
        printf("%s: already has executed!\n", ownImageName.c_str());
    }
    return found;
}
