// How the toolkit's parts look: the frame of a form, its client area, buttons and plain controls.
#include "hosted/toolkit/PartPainter.h"

#include <algorithm>

#include "hosted/toolkit/DeviceScale.h"
#include "hosted/toolkit/FormWindow.h"
#include "hosted/toolkit/FrameMetrics.h"
#include "hosted/toolkit/ToolkitAccess.h"

namespace kivo {

namespace {

constexpr Argb kClientColor = 0xFFE6E6E6;
constexpr Argb kBorderColor = 0xFF1C1F26;
constexpr Argb kTitleBarColor = 0xFF2B303B;
constexpr Argb kTitleTextColor = 0xFFF2F2F2;
constexpr Argb kCloseBoxColor = 0xFF454C59;
constexpr Argb kCloseBoxHotColor = 0xFFC8453C;
constexpr Argb kCloseBoxPressedColor = 0xFF8E2A24;
constexpr Argb kCloseMarkColor = 0xFFF2F2F2;
constexpr Argb kButtonFaceColor = 0xFFF7F7F7;
constexpr Argb kButtonHotFaceColor = 0xFFEAF1FB;
constexpr Argb kButtonPressedFaceColor = 0xFFC9D0DA;
constexpr Argb kButtonEdgeColor = 0xFF7C7C7C;
constexpr Argb kButtonLightColor = 0xFFFFFFFF;
constexpr Argb kButtonShadowColor = 0xFFB4B4B4;
constexpr Argb kButtonDeepShadowColor = 0xFF8C8C8C;
constexpr Argb kFocusColor = 0xFF2F6FD6;
constexpr Argb kTextColor = 0xFF1A1A1A;

constexpr int32_t kTextPadding = 4;
constexpr int32_t kTitlePadding = 6;
constexpr int32_t kCloseMarkLength = 8;

enum class Align { Left, Center };

Rect Inset(Rect rect, int32_t by)
{
    return Rect{rect.x + by, rect.y + by, std::max(0, rect.width - 2 * by), std::max(0, rect.height - 2 * by)};
}

// The canvas's verbs in toolkit pixels: shapes grow by the scale, lines grow thicker.
void Fill(const PaintTarget& target, Rect rect, Argb color)
{
    target.canvas->Fill(ToDevice(rect, target.scale), color);
}

// An outline as thick on every side, in whole device pixels, within the rect's device pixels.
void Outline(const PaintTarget& target, Rect rect, Argb color, int32_t thickness)
{
    target.canvas->Frame(ToDevice(rect, target.scale), color, target.scale.Thickness(thickness));
}

// The band between `rect` and the rect `thickness` inside it, each edge where the toolkit's edge
// falls: it meets what is filled inside it without a gap or an overlap at any scale.
void Border(const PaintTarget& target, Rect rect, Argb color, int32_t thickness)
{
    Rect outer = ToDevice(rect, target.scale);
    Rect inner = ToDevice(Inset(rect, thickness), target.scale);
    int32_t innerBottom = inner.y + inner.height;
    target.canvas->Fill(Rect{outer.x, outer.y, outer.width, inner.y - outer.y}, color);
    target.canvas->Fill(Rect{outer.x, innerBottom, outer.width, outer.y + outer.height - innerBottom}, color);
    target.canvas->Fill(Rect{outer.x, inner.y, inner.x - outer.x, inner.height}, color);
    target.canvas->Fill(Rect{inner.x + inner.width, inner.y, outer.x + outer.width - inner.x - inner.width, inner.height}, color);
}

// A toolkit length in device pixels, rounded.
int32_t DeviceLength(const PaintTarget& target, int32_t length)
{
    return static_cast<int32_t>(target.scale.ToDevice(length));
}

// Text within `rect`, cut at its edges, vertically centred. The face has the device size, so the
// text is placed in device pixels.
void PaintText(const PaintTarget& target, Rect rect, const System::String& text, Argb color, Align align, int32_t shift)
{
    if (target.font == nullptr || text.pointer == nullptr || text.length == 0) {
        return;
    }
    Rect clip = rect.Intersect(target.area);
    if (clip.Empty()) {
        return;
    }
    ScaleFactor scale = target.scale;
    Rect box = ToDevice(rect, scale);
    int32_t padding = DeviceLength(target, kTextPadding);
    int32_t x = box.x + padding;
    if (align == Align::Center) {
        int32_t width = TextWidth(*target.font, text.pointer, text.length);
        if (width <= box.width - 2 * padding) {
            x = box.x + (box.width - width) / 2;
        }
    }
    int32_t y = box.y + (box.height - LineHeight(*target.font)) / 2;
    int32_t offset = DeviceLength(target, shift);
    target.canvas->Clip(ToDevice(clip, scale));
    target.canvas->Text(*target.font, x + offset, y + offset, text.pointer, text.length, color);
    target.canvas->Clip(ToDevice(target.area, scale));
}

// Two crossing strokes, two pixels thick, centred in `box`; drawn in device pixels, so that they stay
// as fine as the text.
void PaintCloseMark(const PaintTarget& target, Rect box)
{
    Rect device = ToDevice(box, target.scale);
    int32_t length = DeviceLength(target, kCloseMarkLength);
    int32_t stroke = target.scale.Thickness(2);
    int32_t left = device.x + (device.width - length) / 2;
    int32_t top = device.y + (device.height - length) / 2;
    for (int32_t i = 0; i < length; ++i) {
        target.canvas->Fill(Rect{left + i, top + i, stroke, 1}, kCloseMarkColor);
        target.canvas->Fill(Rect{left + length - 1 - i, top + i, stroke, 1}, kCloseMarkColor);
    }
}

// The light and shadow lines just inside a button's edge, as thick as its edge, in device pixels.
void PaintBevel(const PaintTarget& target, Rect rect, bool pressed)
{
    int32_t line = target.scale.Thickness(1);
    Rect box = ToDevice(rect, target.scale);
    Rect inner{box.x + line, box.y + line, std::max(0, box.width - 2 * line), std::max(0, box.height - 2 * line)};
    Argb light = pressed ? kButtonDeepShadowColor : kButtonLightColor;
    target.canvas->Fill(Rect{inner.x, inner.y, inner.width, line}, light);
    target.canvas->Fill(Rect{inner.x, inner.y, line, inner.height}, light);
    if (!pressed) {
        target.canvas->Fill(Rect{inner.x, inner.y + inner.height - line, inner.width, line}, kButtonShadowColor);
        target.canvas->Fill(Rect{inner.x + inner.width - line, inner.y, line, inner.height}, kButtonShadowColor);
    }
}

} // namespace

void PaintFrame(
    const PaintTarget& target, Rect outer, Rect titleBar, Rect closeBox, const System::String& title, FrameLook look)
{
    Border(target, outer, kBorderColor, titleBar.x - outer.x);
    if (titleBar.Intersect(target.area).Empty()) {
        return;
    }
    Fill(target, titleBar, kTitleBarColor);
    Rect text{
        titleBar.x + kTitlePadding - kTextPadding, titleBar.y, std::max(0, closeBox.x - titleBar.x), titleBar.height};
    PaintText(target, text, title, kTitleTextColor, Align::Left, 0);
    Argb box = look.closeBoxPressed ? kCloseBoxPressedColor : look.closeBoxHot ? kCloseBoxHotColor : kCloseBoxColor;
    Fill(target, closeBox, box);
    PaintCloseMark(target, closeBox);
}

void PaintClientBackground(const PaintTarget& target, Rect client)
{
    Fill(target, client, kClientColor);
}

void PaintButton(const PaintTarget& target, Rect rect, const System::String& text, ButtonLook look)
{
    Argb face = look.pressed ? kButtonPressedFaceColor : look.hot ? kButtonHotFaceColor : kButtonFaceColor;
    Fill(target, rect, face);
    PaintBevel(target, rect, look.pressed);
    if (look.focused) {
        Outline(target, rect, kFocusColor, 2);
    } else {
        Outline(target, rect, kButtonEdgeColor, 1);
    }
    // Text stays off the edge, however long it is.
    PaintText(target, Inset(rect, 2), text, kTextColor, Align::Center, look.pressed ? 1 : 0);
}

void PaintLabel(const PaintTarget& target, Rect rect, const System::String& text)
{
    PaintText(target, rect, text, kTextColor, Align::Left, 0);
}

bool BeginChildPaint(const Control& child, ChildPaint& paint)
{
    FormWindow* window = WindowOf(child);
    if (window == nullptr) {
        return false;
    }
    if (!window->Painting()) {
        window->InvalidateControl(child);
        return false;
    }
    Rect rect = ChildWindowRect(window->form(), child);
    // Children stay inside the client area, whatever their bounds.
    Rect area = rect.Intersect(window->PaintArea()).Intersect(ClientRect(window->form()));
    if (area.Empty()) {
        return false;
    }
    paint.target = window->PaintTargetFor(area);
    paint.rect = rect;
    window->ClipPaint(area);
    return true;
}

} // namespace kivo
