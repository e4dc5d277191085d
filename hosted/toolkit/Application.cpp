// The toolkit's application object: set-up, the event loop, and tear-down.
#include "platform/Application.h"

#include "hosted/display/StopSignals.h"
#include "hosted/toolkit/EventLoop.h"
#include "hosted/toolkit/OutOfMemory.h"
#include "hosted/toolkit/StandardStreams.h"
#include "hosted/toolkit/ToolkitSession.h"

namespace System::Kivo::Forms {

// Only the settings are read here: a copy that stops at once must make no window and pay little,
// so the display opens when first needed.
void Application::Initialize()
{
    kivo::KeepStandardStreamsOpen();
    kivo::TakeProcessSignals();
    kivo::EndOnOutOfMemory(kivo::BeginSession);
}

void Application::Dispose()
{
    kivo::EndOnOutOfMemory(kivo::EndSession);
}

void Application::Run(Pointer<Form> form)
{
    kivo::ToolkitSession* session = kivo::Session();
    if (form.pointer == nullptr || session == nullptr) {
        return;
    }
    kivo::EndOnOutOfMemory([&form, session] { kivo::RunForm(*form.pointer, *session); });
}

} // namespace System::Kivo::Forms
