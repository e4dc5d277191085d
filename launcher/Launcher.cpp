// The launcher form's construction and destruction.
#include "launcher/Launcher.h"

Launcher::Launcher() = default;

// The buttons are released before the form base ends.
Launcher::~Launcher()
{
    buttons.Unset();
}
