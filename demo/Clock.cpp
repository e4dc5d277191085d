// CLOCK.ELF: the time at which it was started.
#include <ctime>

#include "demo/DemoWindow.h"

int main()
{
    char started[64] = "";
    std::time_t now = std::time(nullptr);
    std::strftime(started, sizeof started, "Started at %H:%M:%S", std::localtime(&now));
    const char* const lines[] = {started, nullptr};
    return DemoWindow::Run("Clock", lines, 1);
}
