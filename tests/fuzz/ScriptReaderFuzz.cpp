// The event-script reader over a file: the lines it gives are exactly the file's, split at each line
// end, with each line longer than the limit given once as too long and never held whole.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hosted/toolkit/script/EventScript.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

struct Step {
    kivo::ScriptReader::Status status;
    std::string line;
};

// What the reader must give: the text split at '\n', the empty rest after a last '\n' giving nothing.
std::vector<Step> Expected(std::string_view text)
{
    std::vector<Step> steps;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        size_t stop = end == std::string_view::npos ? text.size() : end;
        std::string_view line = text.substr(start, stop - start);
        if (line.size() > kivo::kLongestScriptLine) {
            steps.push_back({kivo::ScriptReader::Status::TooLong, {}});
        } else {
            steps.push_back({kivo::ScriptReader::Status::Line, std::string(line)});
        }
        start = stop + 1;
    }
    return steps;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int file = memfd_create("script", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(file);
    FUZZ_CHECK(file >= 0);
    FUZZ_CHECK(ftruncate(file, 0) == 0);
    FUZZ_CHECK(pwrite(file, data, size, 0) == static_cast<ssize_t>(size));

    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<Step> expected = Expected(text);
    kivo::EventWait wait;
    kivo::ScriptReader reader(wait);
    FUZZ_CHECK(reader.Open(path));
    std::string line;
    for (const Step& step : expected) {
        kivo::ScriptReader::Status status = reader.Next(line);
        FUZZ_CHECK(status == step.status);
        if (status == kivo::ScriptReader::Status::Line) {
            FUZZ_CHECK(line == step.line);
        }
    }
    FUZZ_CHECK(reader.Next(line) == kivo::ScriptReader::Status::End);
    FUZZ_CHECK(reader.Next(line) == kivo::ScriptReader::Status::End);
    return 0;
}
