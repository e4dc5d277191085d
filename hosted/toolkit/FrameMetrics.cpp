// Where the parts of a form's frame lie: border, title bar, close box and the client area.
#include "hosted/toolkit/FrameMetrics.h"

#include <algorithm>
#include <limits>

#include "hosted/toolkit/ToolkitAccess.h"

namespace kivo {

namespace {

constexpr int32_t kCloseBoxMargin = (kTitleBarHeight - kCloseBoxSize) / 2;

} // namespace

FrameInsets InsetsOf(const Control& control)
{
    if (!IsForm(control)) {
        return FrameInsets{};
    }
    return FrameInsets{kBorderWidth, kBorderWidth + kTitleBarHeight, kBorderWidth, kBorderWidth};
}

Rect ClientRect(const Control& control)
{
    FrameInsets insets = InsetsOf(control);
    int32_t width = std::max(0, control.width - insets.left - insets.right);
    int32_t height = std::max(0, control.height - insets.top - insets.bottom);
    return Rect{insets.left, insets.top, width, height};
}

Rect TitleBarRect(const Control& form)
{
    return Rect{kBorderWidth, kBorderWidth, std::max(0, form.width - 2 * kBorderWidth), kTitleBarHeight};
}

Rect CloseBoxRect(const Control& form)
{
    Rect bar = TitleBarRect(form);
    int32_t x = bar.x + bar.width - kCloseBoxMargin - kCloseBoxSize;
    return Rect{std::max(bar.x, x), bar.y + kCloseBoxMargin, kCloseBoxSize, kCloseBoxSize}.Intersect(bar);
}

HitArea HitTestFrame(const Control& form, int32_t x, int32_t y)
{
    if (!Rect{0, 0, form.width, form.height}.Contains(x, y)) {
        return HitArea::Nowhere;
    }
    if (ClientRect(form).Contains(x, y)) {
        return HitArea::Client;
    }
    if (CloseBoxRect(form).Contains(x, y)) {
        return HitArea::CloseBox;
    }
    if (TitleBarRect(form).Contains(x, y)) {
        return HitArea::Caption;
    }
    return HitArea::Border;
}

ClientSpan ToClientSpan(const Control& form, Rect windowArea)
{
    Rect client = ClientRect(form);
    Rect area = windowArea.Intersect(client);
    if (area.Empty()) {
        return ClientSpan{};
    }
    int64_t left = int64_t{area.x} - client.x;
    int64_t top = int64_t{area.y} - client.y;
    return ClientSpan{left, top, left + area.width, top + area.height};
}

int32_t Saturate(int64_t value)
{
    int64_t low = std::numeric_limits<int32_t>::min();
    int64_t high = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::clamp(value, low, high));
}

Rect Offset(Rect rect, int64_t dx, int64_t dy)
{
    int64_t left = rect.x + dx;
    int64_t top = rect.y + dy;
    int32_t x = Saturate(left);
    int32_t y = Saturate(top);
    int32_t right = Saturate(left + rect.width);
    int32_t bottom = Saturate(top + rect.height);
    return Rect{x, y, Saturate(int64_t{right} - x), Saturate(int64_t{bottom} - y)};
}

Rect Union(Rect a, Rect b)
{
    if (a.Empty()) {
        return b.Empty() ? Rect{} : b;
    }
    if (b.Empty()) {
        return a;
    }
    int64_t left = std::min(a.x, b.x);
    int64_t top = std::min(a.y, b.y);
    int64_t right = std::max(int64_t{a.x} + a.width, int64_t{b.x} + b.width);
    int64_t bottom = std::max(int64_t{a.y} + a.height, int64_t{b.y} + b.height);
    return Rect{static_cast<int32_t>(left), static_cast<int32_t>(top), Saturate(right - left), Saturate(bottom - top)};
}

} // namespace kivo
