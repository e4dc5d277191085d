// A top-level window: its frame, its children, its window's life and its painting.
#include "platform/Form.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "hosted/toolkit/ControlCollection.h"
#include "hosted/toolkit/FormWindow.h"
#include "hosted/toolkit/FrameMetrics.h"
#include "hosted/toolkit/PartPainter.h"
#include "hosted/toolkit/ToolkitAccess.h"
#include "hosted/toolkit/ToolkitSession.h"

namespace System::Kivo::Forms {

using kivo::FormWindow;
using kivo::ToolkitAccess;

Form::Form()
{
    ToolkitAccess::Set(*this, kivo::kIsForm, true);
    Controls = new (std::nothrow) kivo::ControlCollection(*this);
}

Form::~Form()
{
    delete ToolkitAccess::Window(*this);
    // Someone else may still hold the list: it must not point back at this form.
    auto* children = dynamic_cast<kivo::ControlCollection*>(Controls.pointer);
    if (children != nullptr) {
        children->Detach();
    }
}

String Form::get_TypeName()
{
    return String("System.Kivo.Forms.Form", -1);
}

void Form::Hide()
{
    FormWindow* window = ToolkitAccess::Window(*this);
    if (window != nullptr) {
        window->Hide();
    }
}

void Form::Create()
{
    if (ToolkitAccess::Window(*this) != nullptr) {
        return;
    }
    kivo::ToolkitSession* session = kivo::Session();
    if (session != nullptr) {
        // The window state registers itself with the form, which owns it from then on.
        new (std::nothrow) FormWindow(*this, session->DisplayOrExit(), session->Scale());
    }
}

void Form::Dispose()
{
    FormWindow* window = ToolkitAccess::Window(*this);
    if (window == nullptr) {
        return;
    }
    // Within the loop, handlers further up still use the window: the loop lets go of it when it ends.
    if (window->Running()) {
        window->RequestClose();
        return;
    }
    delete window;
}

int Form::NCHitTest(int x, int y)
{
    return static_cast<int>(kivo::HitTestFrame(*this, x, y));
}

void Form::OnPaint()
{
    FormWindow* window = ToolkitAccess::Window(*this);
    if (window == nullptr) {
        return;
    }
    if (!window->Painting()) {
        window->InvalidateAll();
        return;
    }
    Erase();
    kivo::Rect area = window->PaintArea();
    kivo::PaintTarget target = window->PaintTargetFor(area);
    kivo::PointerState& pointer = window->pointer();
    kivo::FrameLook look{pointer.closeBoxHot, pointer.closeBoxHeld && pointer.closeBoxInside};
    kivo::Rect outer{0, 0, width, height};
    kivo::PaintFrame(target, outer, kivo::TitleBarRect(*this), kivo::CloseBoxRect(*this), text, look);

    kivo::ClientSpan span = kivo::ToClientSpan(*this, area);
    auto* children = Controls.pointer;
    if (span.right <= span.left || children == nullptr) {
        return;
    }
    // Only the children the index finds near the part drawn again are looked at. A child's paint may
    // change the list: the children after it are then looked for again.
    kivo::ChildIndex& index = window->children();
    int32_t from = 0;
    bool changed = true;
    while (changed) {
        changed = false;
        const int32_t* found = nullptr;
        int32_t count = index.Meeting(*children, span, from, found);
        uint32_t changes = index.Changes();
        for (int32_t k = 0; k < count && !changed; ++k) {
            int32_t i = found != nullptr ? found[k] : from + k;
            Control* child = i < children->count ? children->items[i].pointer : nullptr;
            if (child == nullptr || !kivo::Meets(*child, span) || ToolkitAccess::Has(*child, kivo::kHidden)) {
                continue;
            }
            Pointer<Control> hold(child);
            child->OnPaint();
            window->ClipPaint(area);
            changed = index.Changes() != changes;
            from = i + 1;
        }
    }
}

void Form::Erase()
{
    FormWindow* window = ToolkitAccess::Window(*this);
    if (window == nullptr || !window->Painting()) {
        return;
    }
    kivo::PaintTarget target = window->PaintTargetFor(window->PaintArea());
    kivo::PaintClientBackground(target, kivo::ClientRect(*this));
}

// One window at a time gets input here; it looks the same either way.
void Form::OnActivated(Pointer<EventArgs>) { }

void Form::OnDeactivate(Pointer<EventArgs>) { }

void Form::set_Opacity(double value)
{
    opacity_ = std::isnan(value) ? 1.0 : std::clamp(value, 0.0, 1.0);
}

double Form::get_Opacity()
{
    return opacity_;
}

} // namespace System::Kivo::Forms
