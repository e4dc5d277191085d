// The toolkit's application object: set-up, the event loop, and tear-down.
#pragma once

#include "core/Pointer.h"
#include "platform/Form.h"

namespace System::Kivo::Forms {

class Application {
public:
    static void Initialize();
    static void Dispose();
    // Shows the form and delivers its events until the loop ends.
    static void Run(Pointer<Form> form);
};

} // namespace System::Kivo::Forms
