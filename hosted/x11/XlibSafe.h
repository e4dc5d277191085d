// Xlib for the X11 display, included after the toolkit names that its macros (None, Expose) would spoil.
#pragma once

#include "hosted/display/Display.h"

namespace kivo {

// Xlib's Expose macro shadows the toolkit's name for the event; this one survives its headers.
// (Key::None is likewise unusable past this point.)
inline constexpr DisplayEvent::Kind kExposeEvent = DisplayEvent::Kind::Expose;

} // namespace kivo

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
