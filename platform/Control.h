// The root of the toolkit's controls: bounds, text, click handlers and the virtual operations.
#pragma once

#include <cstdint>
#include <new>

#include "core/ArrayList.h"
#include "core/Delegate.h"
#include "core/Object.h"
#include "core/Pointer.h"
#include "platform/Drawing.h"
#include "platform/EventArgs.h"
#include "platform/String.h"

namespace kivo {
struct ToolkitAccess;
} // namespace kivo

namespace System::Kivo::Forms {

class Form;
class Graphics;

class Control : public Object {
public:
    // Bounds; the width is the outer width.
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

private:
    friend struct kivo::ToolkitAccess;

    // The toolkit's own bits, in the room the bounds leave before the text: a launcher makes one
    // button per entry, and this keeps a button within a smaller heap class.
    uint8_t flags_ = 0;

public:
    String text;
    Pointer<System::Collections::ArrayList<Pointer<Delegate>>> Click;

    Control();
    ~Control() override;

    String get_TypeName() override;

    virtual void Show();
    virtual void Hide();
    virtual void Create();
    virtual void Close();
    virtual void Dispose();
    virtual Pointer<Graphics> CreateGraphics();
    virtual void WndProc(unsigned int message, Pointer<EventArgs> e);
    virtual int NCHitTest(int x, int y);
    virtual void OnPaint();
    virtual void OnTextChanged(Pointer<EventArgs> e);
    virtual void OnForeColorChanged(Pointer<EventArgs> e);
    virtual void OnBackColorChanged(Pointer<EventArgs> e);
    virtual void OnMouseMove(Pointer<MouseEventArgs> e);
    virtual void OnMouseDown(Pointer<MouseEventArgs> e);
    virtual void OnMouseUp(Pointer<MouseEventArgs> e);
    virtual void OnMouseEnter(Pointer<EventArgs> e);
    virtual void OnMouseLeave(Pointer<EventArgs> e);
    virtual void OnClick(Pointer<EventArgs> e);
    virtual void OnNCMouseDown(Pointer<MouseEventArgs> e);
    virtual void OnNCMouseUp(Pointer<MouseEventArgs> e);
    virtual void OnNCMouseMove(Pointer<MouseEventArgs> e);
    virtual void OnKeyDown(Pointer<KeyEventArgs> e);
    virtual void OnKeyUp(Pointer<KeyEventArgs> e);
    virtual void Erase();
    virtual void OnActivated(Pointer<EventArgs> e);
    virtual void OnDeactivate(Pointer<EventArgs> e);

    void set_Text(String value);
    String get_Text();
    // The client area; the outer bounds follow at once.
    void set_ClientSize(System::Drawing::Size size);
    void set_Location(System::Drawing::Point point);

    // Subscribes a handler to the click event; the first subscription creates the list.
    void add_Click(Pointer<Delegate> handler);

private:
    friend struct kivo::ToolkitAccess;

    // The form whose Controls holds this control; it clears this when it lets go of the control.
    Form* parent_ = nullptr;
};

// The list is made on the first subscription; a list that cannot be had leaves Click empty, and the
// member access below then reports the empty handle.
inline void Control::add_Click(Pointer<Delegate> handler)
{
    if (Click.pointer == nullptr) {
        Click = new (std::nothrow) System::Collections::ArrayList<Pointer<Delegate>>();
    }
    Click->Add(handler);
}

} // namespace System::Kivo::Forms
