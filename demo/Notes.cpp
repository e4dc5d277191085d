// NOTES.APP/NOTES.EX2: the program inside a bundle.
#include "demo/DemoWindow.h"

int main()
{
    const char* const lines[] = {"Notes", "Started from NOTES.APP,", "through NOTES.EX2 inside it.", nullptr};
    return DemoWindow::Run("Notes", lines, 2);
}
