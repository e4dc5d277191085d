// HELLO.EX2: a greeting.
#include "demo/DemoWindow.h"

int main()
{
    const char* const lines[] = {"Hello from Kivo!", "Started by the launcher.", nullptr};
    return DemoWindow::Run("Hello", lines, 0);
}
