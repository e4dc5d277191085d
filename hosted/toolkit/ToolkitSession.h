// What the toolkit holds between Application::Initialize and Application::Dispose: its settings, the
// one wait, the display (opened on first need) and the face it writes with (opened at the first paint).
#pragma once

#include <memory>

#include "hosted/display/Display.h"
#include "hosted/display/EventWait.h"
#include "hosted/render/Canvas.h"
#include "hosted/toolkit/script/ToolkitSettings.h"

namespace kivo {

class ToolkitSession {
public:
    explicit ToolkitSession(ToolkitSettings settings);
    ~ToolkitSession();
    ToolkitSession(const ToolkitSession&) = delete;
    ToolkitSession& operator=(const ToolkitSession&) = delete;

    const ToolkitSettings& settings() const { return settings_; }
    // The desktop's startup is ended by the first window shown, once.
    void StartupEnded();
    // What every wait of the process goes through: the display's, the event script's and the
    // accessibility bridge's.
    EventWait& wait() { return wait_; }
    // Opened on first use. When no display can be had, says why on standard error and ends the
    // process with status 1: a toolkit without a display cannot go on. A stop signal while it opens
    // ends the process with status 0.
    Display& DisplayOrExit();
    // Device pixels a side of one toolkit pixel on the display; opens it when it is not open yet.
    ScaleFactor Scale();
    // The scale once more, after the display asked for another; KIVO_SCALE still wins over it.
    ScaleFactor FollowDisplayScale();
    // The face for windows of that scale; null when none can be had: text is then not drawn, and the
    // run fails.
    const Font* PaintFont(ScaleFactor scale);
    // A frame was handed to the display: glyphs it rendered that the glyph cache lacks are written
    // now, off the frame's path. Not at a later idle wait: the compositor's answers to the frame keep
    // the first waits busy, and a launcher killed soon after its first frame would never write.
    void FrameShown();
    // A failure said on standard error that the run goes on past (a window the display cannot make, no
    // font, a script not played as written, a screenshot or dump that cannot be written): the program
    // then ends with status 1 at Dispose.
    void NoteFailure() { failed_ = true; }
    bool Failed() const { return failed_; }

private:
    // The idle work of the display's opening.
    static void LoadTextLibraryAhead(void* context);
    bool OpenCachedFontAhead();

    ToolkitSettings settings_;
    // Before the display, which waits through it until it is closed.
    EventWait wait_;
    std::unique_ptr<Display> display_;
    ScaleFactor scale_;
    // KIVO_SCALE, read once; 0 when unset.
    int32_t scaleSetting_ = 0;
    FontHandle font_;
    // Whether font_ was tried yet, and the scale it was opened for.
    bool fontTried_ = false;
    ScaleFactor fontScale_;
    bool failed_ = false;
    // Pieces of the text's libraries loaded ahead.
    int textPiecesLoaded_ = 0;
};

// Begins the session when none is running; Application::Initialize calls it.
void BeginSession();
// The running session, begun here when Initialize was not called; null when memory is short.
ToolkitSession* Session();
// Ends the session, closing the display; Application::Dispose calls it. A session that noted a
// failure then ends the process with status 1.
void EndSession();

} // namespace kivo
