// What the contract tests take as given on every display: the screen the launcher is started on and
// where the parts of its window stand there.
//
// Each display takes part through a fixture of its own (OnHeadless, OnX11, OnWayland) that gives:
//   kAsksToClose         whether a window system can ask the window to close from outside there
//   Add(relative)        a counting program (kCountingScript) in the application folder apps_
//   Start(launcher)      the launcher started and its window shown; false when it never shows
//   ClickAt(x, y)        a press and release of the left button at a screen point
//   ShownHeight()        how many rows of the screen, from the top, the window covers
//   RunSecondCopy()      a second copy run beside the first, and ExpectNoWindowFrom(second) what
//                        tells there that it made no window
//   AskToClose()         that request to close, where kAsksToClose
#pragma once

#include "hosted/toolkit/FrameMetrics.h"
#include "tests/support/LauncherGeometry.h"
#include "tests/support/Picture.h"

namespace kivo::test {

// Every display gives the launcher a screen of this size in device pixels, at scale 1.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// Screen points in the launcher's window, which stands against the top-right corner.
constexpr int ButtonX()
{
    return kScreenWidth - OuterWidth() + kBorderWidth + kButtonWidth / 2;
}

constexpr int ButtonY(int index)
{
    return kBorderWidth + kTitleBarHeight + kButtonHeight * index + kButtonHeight / 2;
}

// The close box sits at the right end of the title bar.
constexpr int CloseBoxX()
{
    return kScreenWidth - kBorderWidth - kTitleBarHeight / 2;
}

constexpr int CloseBoxY()
{
    return kBorderWidth + kTitleBarHeight / 2;
}

// How many rows from the top of `screen` show the window, in the column just inside its left border:
// those before the first that shows only the `background`.
int RowsShowingTheWindow(const Picture& screen, unsigned background);

} // namespace kivo::test
