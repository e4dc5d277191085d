// The control tree as text, one line per control, for tests and for looking at a run afterwards.
#pragma once

#include <cstdio>

#include "platform/Form.h"

namespace kivo {

// Each line: the type name, the text in double quotes ('"' and '\' after a backslash, other codes
// below 32 as \xHH), the bounds fields X Y W H, and for a form " opacity=" with two decimals.
// Children follow their form, two spaces further in. A path is written whole or not at all
// (WholeFile.h). False when the file cannot be written.
bool WriteTreeDump(System::Kivo::Forms::Control& root, const char* path);
bool WriteTreeDump(System::Kivo::Forms::Control& root, FILE* file);

} // namespace kivo
