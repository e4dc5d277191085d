// The Wayland display as a module: the one name it shows the program that loads it.
#include "hosted/display/DisplayRow.h"

extern "C" [[gnu::visibility("default")]] const kivo::DisplayRow* const kivo_display_row = &kivo::kWaylandDisplayRow;
