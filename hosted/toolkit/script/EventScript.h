// The event script: input and checks played into the event loop, one command per line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hosted/display/Display.h"
#include "hosted/display/EventWait.h"

namespace kivo {

struct ScriptCommand {
    // KeyboardGained and KeyboardLost: the window gets or loses the keyboard.
    enum class Kind {
        Skip,
        Unknown,
        Click,
        ClickAt,
        Press,
        Release,
        Move,
        Key,
        KeyboardGained,
        KeyboardLost,
        Wait,
        Screenshot,
        Dump,
        Close
    };

    Kind kind = Kind::Skip;
    // Screen coordinates, for ClickAt, Press, Release and Move.
    int32_t x = 0;
    int32_t y = 0;
    int32_t milliseconds = 0;
    Key key = Key::None;
    bool shift = false;
    // The key as an X server with a US layout would give it, for Key.
    KeyDetail detail;
    // The control's text for Click (UTF-8), the file for Screenshot and Dump.
    std::string text;
};

// Blank lines and lines starting with '#' are skipped; a line that is no command is Unknown.
ScriptCommand ParseScriptLine(std::string_view line);

// The longest line a script may hold; a longer one is skipped.
constexpr size_t kLongestScriptLine = 64 * 1024;

// Reads the script a line at a time, in time linear in its size and in memory bounded by the longest
// line, waiting for more on a pipe or FIFO through `wait` but never past a stop signal, which it takes.
class ScriptReader {
public:
    explicit ScriptReader(EventWait& wait)
        : wait_(wait)
    {
    }
    ~ScriptReader();
    ScriptReader(const ScriptReader&) = delete;
    ScriptReader& operator=(const ScriptReader&) = delete;

    // `source` is a file path, or "-" for standard input; false when it cannot be read. Opening waits
    // for nothing, not even for a FIFO's writer.
    bool Open(const std::string& source);

    // TooLong: a line longer than kLongestScriptLine, given once and without its text.
    enum class Status { Line, TooLong, End, Stopped };
    // The next line, without its line end.
    Status Next(std::string& line);

private:
    bool Fill();

    EventWait& wait_;
    int fd_ = -1;
    bool ownsFd_ = false;
    bool atEnd_ = false;
    // Dropping the rest of a line that was too long.
    bool skipping_ = false;
    std::string buffer_;
    size_t start_ = 0;
    // Where the search for the line end goes on, so that no byte is looked at twice.
    size_t scanned_ = 0;
};

} // namespace kivo
