// user_main: the argument array, the toolkit's set-up, the launcher, and the tear-down in reverse.
#include "startup/UserMain.h"

#include <cstdint>
#include <new>

#include "core/Array.h"
#include "launcher/Launcher.h"
#include "platform/Application.h"
#include "platform/String.h"

using System::String;
using System::Kivo::Forms::Application;

int user_main(List<char*>* arguments)
{
    int32_t count = arguments->get_Count();
    Array<String> args;
    args.Set(new (std::nothrow) String[count], count, true);
    for (int32_t i = 0; i < count; ++i) {
        args[i] = (*arguments)[i];
    }

    Application::Initialize();
    // Main gets a second share of the arguments, dropped when it returns.
    Launcher::Main(args);
    Application::Dispose();

    args.Unset();
    return 0;
}
