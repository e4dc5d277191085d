// Where the parts of a form's frame lie: border, title bar, close box and the client area.
#pragma once

#include <cstdint>

#include "hosted/render/Canvas.h"
#include "platform/Control.h"

namespace kivo {

constexpr int32_t kBorderWidth = 2;
constexpr int32_t kTitleBarHeight = 20;
constexpr int32_t kCloseBoxSize = 16;

struct FrameInsets {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// A form's frame; a plain control has none.
FrameInsets InsetsOf(const System::Kivo::Forms::Control& control);

// Window coordinates, from the control's outer size.
Rect ClientRect(const System::Kivo::Forms::Control& control);
Rect TitleBarRect(const System::Kivo::Forms::Control& form);
Rect CloseBoxRect(const System::Kivo::Forms::Control& form);

// What NCHitTest answers for a point in window coordinates.
enum class HitArea : int { Nowhere = 0, Client = 1, Caption = 2, Border = 3, CloseBox = 4 };

HitArea HitTestFrame(const System::Kivo::Forms::Control& form, int32_t x, int32_t y);

// Part of a form's client area in client coordinates, the children's own; right and bottom excluded.
struct ClientSpan {
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;
};

// `windowArea` within the client area of `form`, in client coordinates.
ClientSpan ToClientSpan(const System::Kivo::Forms::Control& form, Rect windowArea);

// The test every child of a paint or a hit takes: a few compares, so a form of many children pays
// little for those it skips. Rows first: most children a tall form skips lie above or below.
inline bool Meets(const System::Kivo::Forms::Control& child, const ClientSpan& span)
{
    return child.y < span.bottom && int64_t{child.y} + child.height > span.top && child.height > 0 &&
        child.x < span.right && int64_t{child.x} + child.width > span.left && child.width > 0;
}

// `rect` moved by (dx, dy), its edges held within the 32-bit range.
Rect Offset(Rect rect, int64_t dx, int64_t dy);

// The smallest rectangle that holds both; an empty one adds nothing.
Rect Union(Rect a, Rect b);

// value clamped to the 32-bit signed range.
int32_t Saturate(int64_t value);

} // namespace kivo
