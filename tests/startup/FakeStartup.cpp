// The recording stand-ins of FakeStartup.h.
#include "tests/startup/FakeStartup.h"

#include <cstdint>

#include "launcher/Catalogue.h"
#include "launcher/Launcher.h"
#include "platform/Application.h"
#include "platform/KivoAPI.h"
#include "startup/UserMain.h"

namespace kivo::test {

FakeStartup& Startup()
{
    // Built on the first call and returned by reference, so a test resets the record by assigning
    // a new FakeStartup to it.
    static FakeStartup fake;
    return fake;
}

namespace {

// Lies outside FakeStartup, so resetting the fake does not clear it; it is used only to compare
// addresses.
const FunctionListWord* registered = nullptr;

std::string Ascii(const System::String& text)
{
    std::string out;
    for (int32_t i = 0; i < text.get_Length(); ++i) {
        out += static_cast<char>(text[i]);
    }
    return out;
}

} // namespace
} // namespace kivo::test

using kivo::test::Startup;

void kivoapi_initialize_memory()
{
    Startup().calls.emplace_back("memory");
}

void setConstructorList(const FunctionListWord* list)
{
    Startup().calls.emplace_back("register");
    kivo::test::registered = list;
}

// Runs the list as the library does, so the functions in it show in the record.
void invokeFuncList(const FunctionListWord* list)
{
    // Recorded before the functions run, so their own entries, such as "make appNames", follow it.
    Startup().calls.emplace_back(list == kivo::test::registered ? "invoke registered" : "invoke");
    // A list is UINTPTR_MAX, then function addresses, then 0: {UINTPTR_MAX, f, g, 0} calls f and
    // then g.
    if (list[0] != UINTPTR_MAX) {
        Startup().calls.emplace_back("not a function list");
        return;
    }
    for (const FunctionListWord* word = list + 1; *word != 0; ++word) {
        reinterpret_cast<StaticFunction>(*word)();
    }
}

int user_start_impl(UserMain callback)
{
    // The callback is only identified, not called, so user_main's steps stay out of the entry's
    // record.
    Startup().calls.emplace_back(callback == &user_main ? "start user_main" : "start");
    return Startup().startResult;
}

void ConstructAppNames()
{
    Startup().calls.emplace_back("make appNames");
}

void DestructAppNames()
{
    Startup().calls.emplace_back("drop appNames");
}

namespace System::Kivo::Forms {

void Application::Initialize()
{
    Startup().calls.emplace_back("initialize");
}

void Application::Dispose()
{
    // The count is read at this moment: 2 means user_main's array and `kept` both still hold a
    // share.
    int32_t* shares = Startup().kept.refCount;
    Startup().calls.emplace_back("dispose, argument shares " + std::to_string(shares != nullptr ? *shares : 0));
}

void Application::Run(Pointer<Form>)
{
    Startup().calls.emplace_back("run");
}

} // namespace System::Kivo::Forms

void Launcher::Main(Array<System::String> args)
{
    Startup().calls.emplace_back("main");
    // Read before `kept` takes its copy below, which would add a share to the count.
    Startup().sharesInMain = args.refCount != nullptr ? *args.refCount : 0;
    for (int32_t i = 0; i < args.get_Length(); ++i) {
        Startup().arguments.push_back(kivo::test::Ascii(args[i]));
    }
    Startup().kept = args;
}
