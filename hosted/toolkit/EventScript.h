// The event script: input and checks played into the event loop, one command per line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hosted/toolkit/Display.h"

namespace kivo {

struct ScriptCommand {
    enum class Kind { Skip, Unknown, Click, ClickAt, Press, Release, Move, Key, Wait, Screenshot, Dump, Close };

    Kind kind = Kind::Skip;
    // Screen coordinates, for ClickAt, Press, Release and Move.
    int32_t x = 0;
    int32_t y = 0;
    int32_t milliseconds = 0;
    Key key = Key::None;
    bool shift = false;
    // The control's text for Click (UTF-8), the file for Screenshot and Dump.
    std::string text;
};

// Blank lines and lines starting with '#' are skipped; a line that is no command is Unknown.
ScriptCommand ParseScriptLine(std::string_view line);

// Reads the script a line at a time, waiting for more on a pipe but never past a stop signal.
class ScriptReader {
public:
    ScriptReader() = default;
    ~ScriptReader();
    ScriptReader(const ScriptReader&) = delete;
    ScriptReader& operator=(const ScriptReader&) = delete;

    // `source` is a file path, or "-" for standard input; false when it cannot be read.
    bool Open(const std::string& source);

    enum class Status { Line, End, Stopped };
    // The next line, without its line end.
    Status Next(std::string& line);

private:
    bool Fill();

    int fd_ = -1;
    bool ownsFd_ = false;
    bool atEnd_ = false;
    std::string buffer_;
    size_t start_ = 0;
};

} // namespace kivo
