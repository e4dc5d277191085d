// The toolkit's application object: set-up, the event loop, and tear-down.
#include "platform/Application.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "hosted/display/StopSignals.h"
#include "hosted/toolkit/EventLoop.h"
#include "hosted/toolkit/StandardStreams.h"
#include "hosted/toolkit/ToolkitSession.h"

namespace System::Kivo::Forms {
namespace {

// The standard library's containers in the toolkit throw when memory runs out; the system's code has
// no exceptions, so that ends the process as the core types do, with their out-of-memory line.
template <typename Step>
void OrOutOfMemory(Step step)
{
    try {
        step();
    } catch (const std::bad_alloc&) {
        printf("ERROR: [Array] out of memory\n");
        exit(1);
    }
}

} // namespace

// Only the settings are read here: a copy that stops at once must make no window and pay little,
// so the display opens when first needed.
void Application::Initialize()
{
    kivo::KeepStandardStreamsOpen();
    kivo::TakeProcessSignals();
    OrOutOfMemory(kivo::BeginSession);
}

void Application::Dispose()
{
    OrOutOfMemory(kivo::EndSession);
}

void Application::Run(Pointer<Form> form)
{
    kivo::ToolkitSession* session = kivo::Session();
    if (form.pointer == nullptr || session == nullptr) {
        return;
    }
    OrOutOfMemory([&form, session] { kivo::RunForm(*form.pointer, *session); });
}

} // namespace System::Kivo::Forms
