// The scale an X server's users ask for: Xft.dpi in its resource database, as every Xft program reads it.
#pragma once

#include <cstdint>

#include "hosted/x11/XlibSafe.h"

namespace kivo {

// round(dpi / 96), at least 1; 1 for what is no positive number.
int32_t ScaleForDpi(const char* dpi);

// The scale from Xft.dpi in `resources`, the text of a resource database; 1 when it is not set.
int32_t ScaleFromResources(const char* resources);

// The scale from the server's Xft.dpi as Xlib read it while connecting; 1 when it is not set.
int32_t ResourceScale(::Display* display);

// The scale for an XSETTINGS Xft/DPI, which counts 1024ths of a dot per inch; 0 for no positive value,
// which leaves the choice to the resources.
int32_t ScaleForSettingsDpi(int32_t dpi1024);

} // namespace kivo
