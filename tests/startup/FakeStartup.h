// Stand-ins for what the entry and user_main call (the OS library's start-up services, the toolkit's
// set-up and tear-down, the launcher's main routine), recording the calls in their order.
#pragma once

#include <string>
#include <vector>

#include "core/Array.h"
#include "platform/String.h"

namespace kivo::test {

struct FakeStartup {
    std::vector<std::string> calls;
    // What user_start_impl returns.
    int startResult = 0;
    // What Launcher::Main was given: the texts, and the share count of the array during the call.
    std::vector<std::string> arguments;
    int32_t sharesInMain = 0;
    // A copy of Main's array, kept so that Dispose can tell whether user_main still holds its own.
    Array<System::String> kept;
};

// The one fake of this binary; reset it in each test.
FakeStartup& Startup();

} // namespace kivo::test
