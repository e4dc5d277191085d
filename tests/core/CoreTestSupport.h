// Helpers for the core type tests: objects that log their end, string codes, fatal lines.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Object.h"
#include "platform/String.h"
#include "tests/support/ChildProcess.h"

namespace kivo::test {

// An object that writes its id into a log when it is destroyed.
class Tracked : public System::Object {
public:
    Tracked(int id, std::vector<int>* log) : id_(id), log_(log) {}
    ~Tracked() override { log_->push_back(id_); }

    int id() const { return id_; }

private:
    int id_;
    std::vector<int>* log_;
};

// The codes of a string, read through its character access.
inline std::u32string Text(const System::String& string)
{
    std::u32string codes;
    for (int32_t i = 0; i < string.get_Length(); ++i) {
        codes.push_back(static_cast<char32_t>(string[i]));
    }
    return codes;
}

// Code that must end the process with one error line and status 1.
struct FatalCase {
    const char* name;
    std::function<void()> body;
    std::string line;
};

inline void ExpectFatal(const FatalCase& fatal)
{
    SCOPED_TRACE(fatal.name);
    ChildOutcome outcome = RunInChild(fatal.body);
    EXPECT_EQ(outcome.output, fatal.line);
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.errors, "");
}

} // namespace kivo::test
