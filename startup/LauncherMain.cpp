// The order of the launcher's main routine: guard, catalogue, window.
#include "launcher/Catalogue.h"
#include "launcher/Launcher.h"
#include "launcher/WindowStage.h"
#include "startup/SingleInstanceGuard.h"

// The arguments are never read: the launcher has no options.
void Launcher::Main(Array<System::String>)
{
    if (AnotherLauncherRuns()) {
        return;
    }
    if (!BuildCatalogue()) {
        return;
    }
    RunWindowStage();
}
