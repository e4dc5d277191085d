// A top-level window: a frame with a title, and the children it holds in Controls.
#pragma once

#include "core/ArrayList.h"
#include "core/Pointer.h"
#include "platform/Control.h"

namespace kivo {
class FormWindow;
} // namespace kivo

namespace System::Kivo::Forms {

class Form : public Control {
public:
    Pointer<System::Collections::ArrayList<Pointer<Control>>> Controls;

    Form();
    ~Form() override;

    String get_TypeName() override;

    void Hide() override;
    void Create() override;
    void Dispose() override;
    void WndProc(unsigned int message, Pointer<EventArgs> e) override;
    int NCHitTest(int x, int y) override;
    void OnPaint() override;
    void OnNCMouseDown(Pointer<MouseEventArgs> e) override;
    void OnNCMouseUp(Pointer<MouseEventArgs> e) override;
    void OnNCMouseMove(Pointer<MouseEventArgs> e) override;
    void Erase() override;
    void OnActivated(Pointer<EventArgs> e) override;
    void OnDeactivate(Pointer<EventArgs> e) override;

    void set_Opacity(double value);
    double get_Opacity();

private:
    friend struct kivo::ToolkitAccess;

    double opacity_ = 1.0;
    // The window that shows the form, while it is shown.
    kivo::FormWindow* window_ = nullptr;
};

} // namespace System::Kivo::Forms
