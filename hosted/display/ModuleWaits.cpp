// What every display module shows the program that loads it besides its row: the door through which
// the program hands the module its waits' shares.
#include "hosted/display/EventWait.h"

extern "C" [[gnu::visibility("default")]] void kivo_display_use_program_waits(kivo::WaitShares* program)
{
    kivo::UseWaitShares(program);
}
