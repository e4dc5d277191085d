// The scale the desktop asks for, followed while the program runs: Xft.dpi in the root window's
// RESOURCE_MANAGER, and Xft/DPI of the screen's XSETTINGS manager where one runs, which goes first.
#pragma once

#include "hosted/x11/X11Connection.h"

namespace kivo {

// Takes the resources' scale and asks to hear of their changes and of settings managers that start;
// no round trip.
void WatchScaleSettings(X11Connection& connection);

// Looks for the settings manager and takes its scale (a few round trips, after the first frame);
// true when the scale in force changed.
bool FindSettingsManager(X11Connection& connection);

// True when `event` told of changed settings, which is all it means then; `rescaled` says whether the
// scale in force changed with it.
bool TakeSettingsChange(X11Connection& connection, const XEvent& event, bool& rescaled);

} // namespace kivo
