// Character codes to host UTF-8 text, for window titles and the tree dump.
#pragma once

#include <cstdint>
#include <string>

#include "platform/String.h"

namespace kivo {

// Appends the codes as UTF-8; a code that is no Unicode scalar value becomes U+FFFD.
void AppendUtf8(std::string& out, const uint32_t* codes, int32_t count);

std::string ToUtf8(const System::String& text);

} // namespace kivo
