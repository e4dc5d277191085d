// The display without a window system: windows kept as pixels and composed over a plain desktop.
#include "hosted/headless/HeadlessDisplay.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "hosted/display/EventWait.h"

namespace kivo {

namespace {

constexpr Argb kDesktopColor = 0xFF2E5E7E;

class HeadlessDisplay;

// A window: what was last presented, kept for the part that lies on the screen.
class HeadlessWindow : public DisplayWindow {
public:
    HeadlessWindow(HeadlessDisplay& display, const WindowSpec& request, Rect onScreen);
    ~HeadlessWindow() override;

    Rect Visible() const override;
    void Present(const Canvas& canvas, Rect area) override;

    // The display goes first: the window then shows nowhere.
    void Detach() { display_ = nullptr; }
    const Canvas& Shown() const { return shown_; }
    double Opacity() const { return opacity_; }

private:
    HeadlessDisplay* display_;
    Rect bounds_;
    double opacity_;
    // Screen coordinates.
    Canvas shown_;
};

class HeadlessDisplay : public Display {
public:
    HeadlessDisplay(ScreenSize size, EventWait& wait)
        : size_(size)
        , wait_(wait)
    {
    }
    ~HeadlessDisplay() override
    {
        for (HeadlessWindow* window : windows_) {
            window->Detach();
        }
    }

    int32_t ScreenWidth() const override { return size_.width; }
    int32_t ScreenHeight() const override { return size_.height; }
    // Nothing here asks for larger pixels; KIVO_SCALE does.
    ScaleFactor Scale() const override { return ScaleFactor(); }

    std::unique_ptr<DisplayWindow> OpenWindow(const WindowSpec& request) override
    {
        Rect onScreen = request.bounds.Intersect(Rect{0, 0, size_.width, size_.height});
        auto* window = new (std::nothrow) HeadlessWindow(*this, request, onScreen);
        if (window != nullptr) {
            windows_.push_back(window);
        }
        return std::unique_ptr<DisplayWindow>(window);
    }

    // Nothing but a stop signal can happen here.
    bool WaitEvent(DisplayEvent& event, int32_t timeoutMs) override
    {
        if (wait_.WaitFor(-1, 0, DeadlineAfter(timeoutMs)).why != Wake::Stop) {
            return false;
        }
        return wait_.TakeStop(event);
    }

    bool Screenshot(const char* path) override
    {
        const Canvas* screen = Compose();
        return screen != nullptr && WritePng(*screen, path);
    }

    bool Seen() const override { return false; }

    const Canvas* Compose()
    {
        if (!screen_.Reset(Rect{0, 0, size_.width, size_.height})) {
            return nullptr;
        }
        screen_.Fill(screen_.Area(), kDesktopColor);
        for (HeadlessWindow* window : windows_) {
            screen_.Composite(window->Shown(), window->Opacity());
        }
        return &screen_;
    }

    void Remove(HeadlessWindow* window)
    {
        windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
    }

private:
    ScreenSize size_;
    EventWait& wait_;
    // Bottom first.
    std::vector<HeadlessWindow*> windows_;
    Canvas screen_;
};

HeadlessWindow::HeadlessWindow(HeadlessDisplay& display, const WindowSpec& request, Rect onScreen)
    : display_(&display)
    , bounds_(request.bounds)
    , opacity_(std::clamp(request.opacity, 0.0, 1.0))
{
    // Left transparent until the first Present; when memory is short the window shows nothing.
    shown_.Reset(onScreen);
}

HeadlessWindow::~HeadlessWindow()
{
    if (display_ != nullptr) {
        display_->Remove(this);
    }
}

Rect HeadlessWindow::Visible() const
{
    Rect area = shown_.Area();
    return Rect{area.x - bounds_.x, area.y - bounds_.y, area.width, area.height};
}

void HeadlessWindow::Present(const Canvas& canvas, Rect area)
{
    Rect part = area.Intersect(canvas.Area()).Intersect(Visible());
    if (part.Empty() || canvas.Pixels() == nullptr || shown_.Pixels() == nullptr) {
        return;
    }
    Rect from = canvas.Area();
    Rect to = shown_.Area();
    for (int32_t row = 0; row < part.height; ++row) {
        int64_t y = int64_t{part.y} + row;
        const uint32_t* in = canvas.Pixels() + (y - from.y) * canvas.Stride() + (part.x - from.x);
        uint32_t* out = shown_.Pixels() + (y + bounds_.y - to.y) * shown_.Stride() + (part.x + bounds_.x - to.x);
        std::memcpy(out, in, static_cast<size_t>(part.width) * sizeof(uint32_t));
    }
}

} // namespace

std::unique_ptr<Display> OpenHeadlessDisplay(EventWait& wait)
{
    return OpenHeadlessDisplay(ParseScreenSize(std::getenv("KIVO_SCREEN")), wait);
}

std::unique_ptr<Display> OpenHeadlessDisplay(ScreenSize size, EventWait& wait)
{
    return std::unique_ptr<Display>(new (std::nothrow) HeadlessDisplay(size, wait));
}

const Canvas* ComposeHeadlessScreen(Display& display)
{
    auto* headless = dynamic_cast<HeadlessDisplay*>(&display);
    return headless != nullptr ? headless->Compose() : nullptr;
}

} // namespace kivo
