// The messages the event loop hands to Form::WndProc, with the event data each carries.
#pragma once

namespace kivo {

enum Message : unsigned int {
    // MouseEventArgs in window coordinates.
    kMessageMouseDown = 1,
    kMessageMouseUp,
    kMessageMouseMove,
    // KeyEventArgs.
    kMessageKeyDown,
    kMessageKeyUp,
    // The window system asks the window to close; no data.
    kMessageClose,
    // The window became, or stopped being, the one that gets input; EventArgs.
    kMessageActivate,
    kMessageDeactivate,
};

} // namespace kivo
