// The keyboard focus among a form's buttons.
#pragma once

#include <cstdint>

#include "hosted/toolkit/FormWindow.h"

namespace kivo {

enum class FocusMove { Next, Previous, NextWrapping, PreviousWrapping, First, Last };

// The focused child, checked against the form's Controls; null when none has the focus.
Control* FocusedControl(FormWindow& window);

// Gives the focus to `control`, a child of the form, or to nothing; a Space press held on the child
// that loses it is dropped without a click.
void SetFocus(FormWindow& window, Control* control);

// Moves the focus among the focusable children in the order of Controls; false when it stays.
bool MoveFocus(FormWindow& window, FocusMove move);

} // namespace kivo
