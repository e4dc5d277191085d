// Bytes of an event script as its error lines show them: escaped as the dump escapes text, so that no
// control byte reaches a terminal and none is cut.
#pragma once

#include <string>
#include <string_view>

namespace kivo {

// '"' and '\' after a backslash; bytes below 32, DEL, and every byte that is not part of UTF-8 for a
// printable character (C1 controls included) as \xHH; other UTF-8 as it is.
std::string ShownText(std::string_view bytes);

} // namespace kivo
