// A push button: pressed while held, clicked by a press and a release on it.
#pragma once

#include "platform/Control.h"

namespace System::Kivo::Forms {

class Button : public Control {
public:
    Button();
    ~Button() override;

    String get_TypeName() override;

    void OnPaint() override;
    void OnMouseDown(Pointer<MouseEventArgs> e) override;
    void OnMouseUp(Pointer<MouseEventArgs> e) override;
    void OnKeyDown(Pointer<KeyEventArgs> e) override;
    void OnKeyUp(Pointer<KeyEventArgs> e) override;
};

} // namespace System::Kivo::Forms
