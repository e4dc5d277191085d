// One event-script line: whatever it holds, a command of a known kind whose fields stay in range.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "hosted/toolkit/script/EventScript.h"
#include "hosted/toolkit/script/ShownText.h"
#include "tests/fuzz/FuzzCheck.h"

using kivo::ScriptCommand;
using Kind = ScriptCommand::Kind;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view given(reinterpret_cast<const char*>(data), size);
    ScriptCommand command = kivo::ParseScriptLine(given);
    // A line end of CR LF is a line end.
    std::string_view line = given.ends_with('\r') ? given.substr(0, size - 1) : given;
    FUZZ_CHECK(command.kind >= Kind::Skip && command.kind <= Kind::Close);
    // Blank lines and comments are skipped, and nothing else is.
    bool blank = line.find_first_not_of(" \t") == std::string_view::npos;
    if (blank || line.front() == '#') {
        FUZZ_CHECK(command.kind == Kind::Skip);
    }
    switch (command.kind) {
    case Kind::Click:
    case Kind::Screenshot:
    case Kind::Dump:
        // The rest of the line, exactly: it ends the line and starts with no blank.
        FUZZ_CHECK(!command.text.empty());
        FUZZ_CHECK(line.ends_with(command.text));
        FUZZ_CHECK(command.text.front() != ' ' && command.text.front() != '\t');
        FUZZ_CHECK(command.kind == Kind::Click || command.text.find('\0') == std::string::npos);
        break;
    case Kind::Key:
        FUZZ_CHECK(command.key != kivo::Key::None && command.key != kivo::Key::Other);
        FUZZ_CHECK(!command.shift || command.key == kivo::Key::Tab);
        break;
    case Kind::Wait:
        FUZZ_CHECK(command.milliseconds >= 0);
        break;
    default:
        break;
    }
    // As an error line shows it: no control byte, and nothing cut.
    std::string shown = kivo::ShownText(given);
    FUZZ_CHECK(shown.size() >= given.size());
    for (char c : shown) {
        FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    }
    // The same line gives the same command.
    ScriptCommand again = kivo::ParseScriptLine(given);
    FUZZ_CHECK(again.kind == command.kind && again.x == command.x && again.y == command.y &&
               again.milliseconds == command.milliseconds && again.key == command.key &&
               again.shift == command.shift && again.text == command.text);
    return 0;
}
