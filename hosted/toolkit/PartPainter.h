// How the toolkit's parts look: the frame of a form, its client area, buttons and plain controls.
#pragma once

#include "hosted/render/Canvas.h"
#include "hosted/render/ScaleFactor.h"
#include "platform/Control.h"
#include "platform/String.h"

namespace kivo {

// Where a paint goes: every verb stays within `area`, the part of the window drawn again. Rects are
// the toolkit's window coordinates; the canvas has `scale` device pixels a side for each, and the
// face is the one for that scale.
struct PaintTarget {
    Canvas* canvas = nullptr;
    const Font* font = nullptr;
    Rect area;
    ScaleFactor scale;
};

struct FrameLook {
    bool closeBoxHot = false;
    bool closeBoxPressed = false;
};

struct ButtonLook {
    bool pressed = false;
    bool focused = false;
    bool hot = false;
};

// The border, the title bar with the form's text, and the close box; `outer` is the form's window rect.
void PaintFrame(
    const PaintTarget& target, Rect outer, Rect titleBar, Rect closeBox, const System::String& title, FrameLook look);
void PaintClientBackground(const PaintTarget& target, Rect client);
void PaintButton(const PaintTarget& target, Rect rect, const System::String& text, ButtonLook look);
// A control without a look of its own: its text on the client's background.
void PaintLabel(const PaintTarget& target, Rect rect, const System::String& text);

// A child's window rect and where to paint it, while its form's window is painting it.
struct ChildPaint {
    PaintTarget target;
    Rect rect;
};

// False when the child's window is not painting now (a repaint of the child is then asked for) or
// the child lies outside the part drawn again.
bool BeginChildPaint(const System::Kivo::Forms::Control& child, ChildPaint& paint);

} // namespace kivo
