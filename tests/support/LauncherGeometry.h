// The launcher's window as every display shows it: its title, its buttons and its outer size in
// toolkit pixels.
#pragma once

#include "hosted/toolkit/FrameMetrics.h"

namespace kivo::test {

inline const char* const kTitle = "Kivo Launcher";
constexpr int kButtonWidth = 128;
constexpr int kButtonHeight = 20;

constexpr int OuterWidth()
{
    return kButtonWidth + 2 * kBorderWidth;
}

constexpr int OuterHeight(int entries)
{
    return kButtonHeight * entries + 2 * kBorderWidth + kTitleBarHeight;
}

} // namespace kivo::test
