// Toolkit pixels and device pixels: every toolkit pixel is `scale` device pixels a side, a whole
// number of them or, where the compositor asks for one, a fraction.
#pragma once

#include <cstdint>

#include "hosted/render/Canvas.h"
#include "hosted/render/ScaleFactor.h"

namespace kivo {

constexpr int32_t kSmallestScale = 1;
constexpr int32_t kLargestScale = 4;

// What KIVO_SCALE asks for (1..4); 0 when it is unset. A value that is no scale is said once on
// standard error and counts as unset.
int32_t ScaleSetting();
// The same, with nothing said of a value that is no scale.
int32_t ScaleSettingUnsaid();

// The scale in force on a display that asks for `displayScale`, `setting` being what ScaleSetting
// gave: the setting when there is one, else the display's, held within 1..4.
ScaleFactor ScaleFor(ScaleFactor displayScale, int32_t setting);

// The device pixels of `rect`, each edge at the nearest device position, held within the 32-bit range.
Rect ToDevice(Rect rect, ScaleFactor scale);
// The toolkit pixels that `rect`, in device pixels, touches.
Rect ToToolkit(Rect rect, ScaleFactor scale);
// The toolkit pixel that holds device pixel `value`.
int32_t ToToolkit(int32_t value, ScaleFactor scale);

} // namespace kivo
