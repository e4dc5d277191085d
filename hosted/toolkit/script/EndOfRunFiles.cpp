// The screenshot and the dump: those a script asks for, and those the settings ask for at the loop's end.
#include "hosted/toolkit/script/EndOfRunFiles.h"

#include <cstdio>

#include "hosted/toolkit/script/TreeDump.h"
#include "hosted/toolkit/script/WholeFile.h"

namespace kivo {

bool SaveScreenshot(Display& display, const char* path)
{
    return WriteWholeFile(path, [&display](const char* temporaryPath) { return display.Screenshot(temporaryPath); });
}

bool WriteEndOfRunFiles(FormWindow& window, Display& display, const ToolkitSettings& settings)
{
    window.Repaint();
    bool written = true;
    if (!settings.screenshot.empty() && !SaveScreenshot(display, settings.screenshot.c_str())) {
        fprintf(stderr, "kivo: cannot write the screenshot \"%s\"\n", settings.screenshot.c_str());
        written = false;
    }
    if (!settings.dump.empty() && !WriteTreeDump(window.form(), settings.dump.c_str())) {
        fprintf(stderr, "kivo: cannot write the dump \"%s\"\n", settings.dump.c_str());
        written = false;
    }
    return written;
}

} // namespace kivo
