// The scale an X server's users ask for: Xft.dpi in its resource database, as every Xft program reads it.
#pragma once

#include <cstdint>

#include "hosted/x11/XlibSafe.h"

namespace kivo {

// round(dpi / 96), at least 1; 1 for what is no positive number.
int32_t ScaleForDpi(const char* dpi);

// The scale from the server's Xft.dpi; 1 when it is not set.
int32_t ResourceScale(::Display* display);

} // namespace kivo
