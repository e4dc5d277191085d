// The drawing surface type that Control::CreateGraphics names.
#pragma once

#include "core/Object.h"

namespace System::Kivo::Forms {

// FIXME: no drawing verbs for callers yet; the toolkit draws its controls itself.
class Graphics : public Object {
public:
    String get_TypeName() override { return String("System.Kivo.Forms.Graphics", -1); }
};

} // namespace System::Kivo::Forms
