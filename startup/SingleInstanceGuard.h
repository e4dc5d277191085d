// Stops a second copy of the launcher before it reads the application folder or makes a window.
#pragma once

// True when another process named LAUNCHER.EX2 runs; the one console line has then been printed.
bool AnotherLauncherRuns();
