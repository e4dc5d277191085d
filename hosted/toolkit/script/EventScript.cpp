// The event script: input and checks played into the event loop, one command per line.
#include "hosted/toolkit/script/EventScript.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <vector>

#include "hosted/display/EventWait.h"

namespace kivo {

namespace {

using Kind = ScriptCommand::Kind;

constexpr size_t kReadChunk = 64 * 1024;

// The keysym, its X key code with a US layout and what a screen reader is told of it.
struct KeyName {
    std::string_view name;
    Key key;
    bool shift;
    uint32_t symbol;
    uint32_t code;
    const char* text;
};

constexpr KeyName kKeyNames[] = {
    {"Tab", Key::Tab, false, 0xFF09, 23, "Tab"},
    {"Shift+Tab", Key::Tab, true, 0xFE20, 23, "ISO_Left_Tab"},
    {"Enter", Key::Enter, false, 0xFF0D, 36, "Return"},
    {"KP_Enter", Key::Enter, false, 0xFF8D, 104, "KP_Enter"},
    {"Space", Key::Space, false, 0x20, 65, " "},
    {"Up", Key::Up, false, 0xFF52, 111, "Up"},
    {"Down", Key::Down, false, 0xFF54, 116, "Down"},
    {"Left", Key::Left, false, 0xFF51, 113, "Left"},
    {"Right", Key::Right, false, 0xFF53, 114, "Right"},
    {"Home", Key::Home, false, 0xFF50, 110, "Home"},
    {"End", Key::End, false, 0xFF57, 115, "End"},
    {"Escape", Key::Escape, false, 0xFF1B, 9, "Escape"},
    // Only for a screen reader: Orca's own modifier.
    {"Insert", Key::Other, false, 0xFF63, 118, "Insert"},
};

constexpr uint32_t kShiftBit = 1;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::vector<std::string_view> Words(std::string_view text)
{
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i])) {
            ++i;
        }
        size_t begin = i;
        while (i < text.size() && !IsBlank(text[i])) {
            ++i;
        }
        if (i > begin) {
            words.push_back(text.substr(begin, i - begin));
        }
    }
    return words;
}

bool ParseNumber(std::string_view word, int32_t& value)
{
    const char* end = word.data() + word.size();
    auto [last, error] = std::from_chars(word.data(), end, value);
    return error == std::errc() && last == end;
}

ScriptCommand Unknown()
{
    ScriptCommand command;
    command.kind = Kind::Unknown;
    return command;
}

ScriptCommand ParsePoint(Kind kind, std::string_view arguments)
{
    std::vector<std::string_view> words = Words(arguments);
    ScriptCommand command;
    command.kind = kind;
    if (words.size() != 2 || !ParseNumber(words[0], command.x) || !ParseNumber(words[1], command.y)) {
        return Unknown();
    }
    return command;
}

ScriptCommand ParseKey(std::string_view arguments)
{
    std::vector<std::string_view> words = Words(arguments);
    for (const KeyName& name : kKeyNames) {
        if (words.size() == 1 && words[0] == name.name) {
            ScriptCommand command;
            command.kind = Kind::Key;
            command.key = name.key;
            command.shift = name.shift;
            command.detail.symbol = name.symbol;
            command.detail.code = name.code;
            command.detail.modifiers = name.shift ? kShiftBit : 0;
            command.detail.typing = name.key == Key::Space;
            snprintf(command.detail.text, sizeof command.detail.text, "%s", name.text);
            return command;
        }
    }
    return Unknown();
}

ScriptCommand ParseWait(std::string_view arguments)
{
    std::vector<std::string_view> words = Words(arguments);
    ScriptCommand command;
    command.kind = Kind::Wait;
    if (words.size() != 1 || !ParseNumber(words[0], command.milliseconds) || command.milliseconds < 0) {
        return Unknown();
    }
    return command;
}

// The rest of the line exactly, for a file; it must name one, and a name with a NUL names none (the
// file system would take only what comes before it).
ScriptCommand ParseFile(Kind kind, std::string_view rest)
{
    if (rest.empty() || rest.find('\0') != std::string_view::npos) {
        return Unknown();
    }
    ScriptCommand command;
    command.kind = kind;
    command.text = std::string(rest);
    return command;
}

} // namespace

ScriptCommand ParseScriptLine(std::string_view line)
{
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    size_t first = 0;
    while (first < line.size() && IsBlank(line[first])) {
        ++first;
    }
    line.remove_prefix(first);
    if (line.empty() || line.front() == '#') {
        return ScriptCommand{};
    }
    size_t blank = line.find_first_of(" \t");
    std::string_view word = line.substr(0, blank);
    // After the blanks that end the command word: the rest of the line, exactly.
    bool hasRest = blank != std::string_view::npos;
    std::string_view rest = hasRest ? line.substr(blank) : std::string_view();
    while (!rest.empty() && IsBlank(rest.front())) {
        rest.remove_prefix(1);
    }
    hasRest = hasRest && !rest.empty();
    if (word == "click" && hasRest) {
        ScriptCommand command;
        command.kind = Kind::Click;
        command.text = std::string(rest);
        return command;
    }
    if (word == "clickat") {
        return ParsePoint(Kind::ClickAt, rest);
    }
    if (word == "press") {
        return ParsePoint(Kind::Press, rest);
    }
    if (word == "release") {
        return ParsePoint(Kind::Release, rest);
    }
    if (word == "move") {
        return ParsePoint(Kind::Move, rest);
    }
    if (word == "key") {
        return ParseKey(rest);
    }
    if (word == "wait") {
        return ParseWait(rest);
    }
    if (word == "keyboard") {
        std::vector<std::string_view> words = Words(rest);
        ScriptCommand command;
        command.kind = words.size() != 1 ? Kind::Unknown
                       : words[0] == "in" ? Kind::KeyboardGained
                       : words[0] == "out" ? Kind::KeyboardLost
                                           : Kind::Unknown;
        return command;
    }
    if (word == "screenshot") {
        return ParseFile(Kind::Screenshot, rest);
    }
    if (word == "dump") {
        return ParseFile(Kind::Dump, rest);
    }
    if (word == "close" && Words(rest).empty()) {
        ScriptCommand command;
        command.kind = Kind::Close;
        return command;
    }
    return Unknown();
}

ScriptReader::~ScriptReader()
{
    if (ownsFd_) {
        close(fd_);
    }
}

bool ScriptReader::Open(const std::string& source)
{
    if (source == "-") {
        fd_ = STDIN_FILENO;
        ownsFd_ = false;
        return true;
    }
    // Non-blocking, so that a FIFO without a writer yet, or a device, cannot hold the open up.
    fd_ = open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat status;
    if (fd_ >= 0 && (fstat(fd_, &status) != 0 || S_ISDIR(status.st_mode))) {
        close(fd_);
        fd_ = -1;
    }
    ownsFd_ = fd_ >= 0;
    return fd_ >= 0;
}

// Waits until the script has more to read or a stop signal comes; false on the signal. A FIFO that
// no writer has opened yet is waited for like one that has nothing to say yet.
bool ScriptReader::Fill()
{
    char chunk[kReadChunk];
    while (true) {
        WakeUp woken = wait_.WaitFor(fd_, POLLIN, -1);
        if (woken.why == Wake::Stop) {
            // It ends the loop.
            wait_.TakeStop();
            return false;
        }
        if (woken.why != Wake::Ready) {
            atEnd_ = true;
            return true;
        }
        ssize_t got = read(fd_, chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (got <= 0) {
            atEnd_ = true;
            return true;
        }
        buffer_.append(chunk, static_cast<size_t>(got));
        return true;
    }
}

ScriptReader::Status ScriptReader::Next(std::string& line)
{
    if (fd_ < 0) {
        return Status::End;
    }
    while (true) {
        size_t end = buffer_.find('\n', scanned_);
        if (end != std::string::npos) {
            bool skipped = skipping_;
            bool tooLong = end - start_ > kLongestScriptLine;
            skipping_ = false;
            if (!skipped && !tooLong) {
                line.assign(buffer_, start_, end - start_);
            }
            start_ = end + 1;
            scanned_ = start_;
            if (!skipped) {
                return tooLong ? Status::TooLong : Status::Line;
            }
            continue;
        }
        if (!skipping_ && buffer_.size() - start_ > kLongestScriptLine) {
            // What is read of the line is dropped as it comes, so an endless one costs no memory.
            skipping_ = true;
            buffer_.clear();
            start_ = 0;
            scanned_ = 0;
            return Status::TooLong;
        }
        if (atEnd_) {
            bool rest = !skipping_ && start_ < buffer_.size();
            if (rest) {
                line.assign(buffer_, start_, std::string::npos);
            }
            skipping_ = false;
            buffer_.clear();
            start_ = 0;
            scanned_ = 0;
            return rest ? Status::Line : Status::End;
        }
        // The lines already given are dropped once they fill a read, so moving costs in proportion to
        // what is read.
        if (skipping_) {
            buffer_.clear();
            start_ = 0;
        } else if (start_ >= kReadChunk) {
            buffer_.erase(0, start_);
            start_ = 0;
        }
        scanned_ = buffer_.size();
        if (!Fill()) {
            return Status::Stopped;
        }
    }
}

} // namespace kivo
