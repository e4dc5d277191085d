// What the toolkit holds between Application::Initialize and Application::Dispose.
#include "hosted/toolkit/ToolkitSession.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>

#include "hosted/render/TextLibraries.h"
#include "hosted/toolkit/DeviceScale.h"
#include "hosted/toolkit/DisplayChoice.h"
#include "hosted/toolkit/OutOfMemory.h"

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

void ToolkitSession::StartupEnded()
{
    settings_.startupId.clear();
    settings_.activationToken.clear();
}

ToolkitSession::~ToolkitSession()
{
    // What was rendered since the last frame, such as a label measured.
    if (font_ != nullptr) {
        SaveGlyphs(*font_);
    }
}

// The face from the glyph cache at the scale the display will most likely ask for, before the display
// says: KIVO_SCALE's, else 1, then the usual larger ones. True when one holds.
bool ToolkitSession::OpenCachedFontAhead()
{
    int32_t setting = ScaleSettingUnsaid();
    const ScaleFactor likely[] = {ScaleFor(ScaleFactor(), setting), ScaleFactor::Whole(2), ScaleFactor::In120ths(180),
                                  ScaleFactor::In120ths(150)};
    for (ScaleFactor scale : likely) {
        font_ = OpenDefaultFontCached(static_cast<int32_t>(scale.ToDevice(kTextPixelHeight)));
        if (font_ != nullptr) {
            fontTried_ = true;
            fontScale_ = scale;
            return true;
        }
        if (setting != 0) {
            break;
        }
    }
    return false;
}

// One piece a time that the wait finds idle, so that a reply that comes meanwhile waits for one piece
// at most. The first looks in the glyph cache: when it holds, the first frame needs neither library.
void ToolkitSession::LoadTextLibraryAhead(void* context)
{
    auto* session = static_cast<ToolkitSession*>(context);
    if (session->textPiecesLoaded_ == 0 && !session->fontTried_ && session->OpenCachedFontAhead()) {
        return;
    }
    LoadTextLibraryPiece(session->textPiecesLoaded_++);
    if (session->textPiecesLoaded_ < kTextLibraryPieces) {
        session->wait_.WhenIdle(LoadTextLibraryAhead, session);
    }
}

Display& ToolkitSession::DisplayOrExit()
{
    if (display_ != nullptr) {
        return *display_;
    }
    DisplayChoice choice;
    // The text's libraries load while the display waits for the window system's replies, which would
    // be idle: the first frame needs them.
    wait_.WhenIdle(LoadTextLibraryAhead, this);
    EndOnOutOfMemory([this, &choice] { choice = OpenDisplay(wait_); });
    wait_.WhenIdle(nullptr, nullptr);
    if (choice.display == nullptr) {
        // A stop signal ends the program with status 0 wherever it comes, also while a display opens.
        if (choice.stopped || wait_.TakeStop()) {
            exit(0);
        }
        fprintf(stderr, "%s\n", choice.error.c_str());
        exit(1);
    }
    if (!choice.notice.empty()) {
        fprintf(stderr, "%s\n", choice.notice.c_str());
    }
    display_ = std::move(choice.display);
    scaleSetting_ = ScaleSetting();
    scale_ = ScaleFor(display_->Scale(), scaleSetting_);
    // A program started from an unseen launcher must not wait unseen for input that never comes:
    // it inherits an empty script, shows one frame and ends.
    if (!display_->Seen()) {
        setenv("KIVO_EVENTS", "/dev/null", 1);
    }
    return *display_;
}

ScaleFactor ToolkitSession::Scale()
{
    DisplayOrExit();
    return scale_;
}

ScaleFactor ToolkitSession::FollowDisplayScale()
{
    if (display_ != nullptr) {
        scale_ = ScaleFor(display_->Scale(), scaleSetting_);
    }
    return scale_;
}

const Font* ToolkitSession::PaintFont(ScaleFactor scale)
{
    if (!fontTried_ || fontScale_ != scale) {
        fontTried_ = true;
        fontScale_ = scale;
        // The face of the scale left goes now, and the glyphs it rendered with it.
        if (font_ != nullptr) {
            SaveGlyphs(*font_);
        }
        // Rasterised at the size it shows at, so that scaled text is as sharp as any other.
        font_ = OpenDefaultFont(static_cast<int32_t>(scale.ToDevice(kTextPixelHeight)));
        // Buttons without their names cannot be told apart: the line said so, and the run fails.
        if (font_ == nullptr) {
            NoteFailure();
        }
    }
    return font_.get();
}

void ToolkitSession::FrameShown()
{
    if (font_ != nullptr) {
        SaveGlyphs(*font_);
    }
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
    bool failed = current != nullptr && current->Failed();
    delete current;
    current = nullptr;
    if (failed) {
        exit(1);
    }
}

} // namespace kivo
