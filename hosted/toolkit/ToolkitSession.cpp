// What the toolkit holds between Application::Initialize and Application::Dispose.
#include "hosted/toolkit/ToolkitSession.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>

#include "hosted/headless/HeadlessDisplay.h"

namespace kivo {

namespace {

constexpr int32_t kTextPixelHeight = 13;

// The one session of the process; Application's operations are static, so the toolkit's state is too.
ToolkitSession* current = nullptr;

} // namespace

ToolkitSession::ToolkitSession(ToolkitSettings settings)
    : settings_(std::move(settings))
{
}

ToolkitSession::~ToolkitSession() = default;

Display& ToolkitSession::DisplayOrExit()
{
    if (display_ != nullptr) {
        return *display_;
    }
    display_ = OpenDisplay();
    if (display_ == nullptr) {
        fprintf(stderr, "kivo: no display to show windows on; cannot go on\n");
        exit(1);
    }
    // A program started from an unseen launcher must not wait unseen for input that never comes:
    // it runs an empty script, shows one frame and ends.
    if (IsHeadlessDisplay(*display_)) {
        setenv("KIVO_EVENTS", "/dev/null", 1);
    }
    return *display_;
}

const Font* ToolkitSession::PaintFont()
{
    if (!fontTried_) {
        fontTried_ = true;
        font_ = OpenDefaultFont(kTextPixelHeight);
    }
    return font_.get();
}

void BeginSession()
{
    if (current == nullptr) {
        current = new (std::nothrow) ToolkitSession(TakeToolkitSettings());
    }
}

ToolkitSession* Session()
{
    BeginSession();
    return current;
}

void EndSession()
{
    delete current;
    current = nullptr;
}

} // namespace kivo
