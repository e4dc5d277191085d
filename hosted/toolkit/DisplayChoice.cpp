// Which display the toolkit shows its windows on: the build's rows and the rule that picks one.
#include "hosted/toolkit/DisplayChoice.h"

#include <cstdlib>
#include <cstring>

namespace kivo {

namespace {

bool IsSet(const char* value)
{
    return value != nullptr && value[0] != '\0';
}

// "the x11 display ":0"", as the lines name a display.
std::string Described(const DisplayRow& row, const char* named)
{
    std::string text = std::string("the ") + row.name + " display";
    if (named != nullptr) {
        text += std::string(" \"") + named + "\"";
    }
    return text;
}

std::string CannotOpen(const DisplayRow& row, const char* named, const std::string& reason)
{
    return "kivo: cannot open " + Described(row, named) + (reason.empty() ? "" : ": " + reason);
}

DisplayChoice Fail(std::string error)
{
    DisplayChoice choice;
    choice.error = std::move(error);
    return choice;
}

// "kivo: no display: set DISPLAY, or KIVO_DISPLAY=headless", from the rows there are.
std::string NoDisplay(const DisplayRow* const* rows, int count)
{
    std::string variables;
    std::string asked;
    for (int i = 0; i < count; ++i) {
        if (rows[i]->environment != nullptr) {
            variables += (variables.empty() ? "" : " or ") + std::string(rows[i]->environment);
        } else if (asked.empty()) {
            asked = std::string("KIVO_DISPLAY=") + rows[i]->name;
        }
    }
    if (variables.empty() || asked.empty()) {
        return "kivo: no display: set " + variables + asked;
    }
    return "kivo: no display: set " + variables + ", or " + asked;
}

const char* FromEnvironment(const char* name)
{
    return std::getenv(name);
}

DisplayChoice Opened(DisplayOpening opening)
{
    std::string notice = opening.notice.empty() ? "" : "kivo: " + opening.notice;
    return DisplayChoice{std::move(opening.display), "", std::move(notice)};
}

// The first row after rows[first] whose variable is set; -1 when none is.
int NextNamed(const DisplayRow* const* rows, int count, int first, const char* (*lookup)(const char*))
{
    for (int i = first + 1; i < count; ++i) {
        if (rows[i]->environment != nullptr && IsSet(lookup(rows[i]->environment))) {
            return i;
        }
    }
    return -1;
}

DisplayChoice Stopped()
{
    DisplayChoice choice;
    choice.stopped = true;
    return choice;
}

// A choice, with what it opened ("the x11 display ":0"") or, when it failed, every display it tried
// and why not ("the wayland display "w" (reason) nor the x11 display ":0" (reason)").
struct Tried {
    DisplayChoice choice;
    std::string what;
};

// Opens rows[first]; where it fails, or gives way, the next row whose variable is set, and so on. A
// display `asked` for by KIVO_DISPLAY that fails is the error: only one that gives way leaves it to
// another.
Tried OpenFrom(const DisplayRow* const* rows, int count, int first, bool asked, const char* (*lookup)(const char*),
               EventWait& wait)
{
    const DisplayRow& row = *rows[first];
    const char* named = row.environment != nullptr ? lookup(row.environment) : nullptr;
    int next = NextNamed(rows, count, first, lookup);
    DisplayOpening opening = row.open(named, next >= 0, wait);
    if (opening.display != nullptr) {
        return Tried{Opened(std::move(opening)), Described(row, named)};
    }
    if (opening.stopped) {
        return Tried{Stopped(), ""};
    }
    std::string failure = Described(row, named) + (opening.reason.empty() ? "" : " (" + opening.reason + ")");
    if (next < 0 || (asked && !opening.givesWay)) {
        return Tried{Fail(CannotOpen(row, named, opening.reason)), failure};
    }
    Tried instead = OpenFrom(rows, count, next, false, lookup, wait);
    if (instead.choice.stopped) {
        return instead;
    }
    if (!opening.givesWay) {
        // It failed: the line names both, whether the other opened or not.
        if (instead.choice.display == nullptr) {
            return Tried{Fail("kivo: cannot open " + failure + " nor " + instead.what), failure + " nor " + instead.what};
        }
        std::string& notice = instead.choice.notice;
        std::string also = notice.empty() ? "" : ", and " + notice.substr(std::strlen("kivo: "));
        notice = CannotOpen(row, named, opening.reason) + "; " + instead.what + " is used instead" + also;
        return instead;
    }
    if (instead.choice.display != nullptr) {
        return instead;
    }
    // What it gave way to is not there after all (a stale name): better its own window than none.
    DisplayOpening fallback = row.open(named, false, wait);
    if (fallback.stopped) {
        return Tried{Stopped(), ""};
    }
    if (fallback.display == nullptr) {
        return instead;
    }
    std::string notice = instead.choice.error + "; the " + row.name + " display is used instead";
    if (!fallback.notice.empty()) {
        notice += ", and " + fallback.notice;
    }
    return Tried{DisplayChoice{std::move(fallback.display), "", std::move(notice)}, Described(row, named)};
}

} // namespace

DisplayChoice ChooseDisplay(
    const DisplayRow* const* rows, int count, const char* (*lookup)(const char*), EventWait& wait)
{
    const char* wanted = lookup("KIVO_DISPLAY");
    if (IsSet(wanted)) {
        std::string names;
        for (int i = 0; i < count; ++i) {
            const DisplayRow& row = *rows[i];
            if (std::strcmp(row.name, wanted) != 0) {
                names += (names.empty() ? "" : ", ") + std::string(row.name);
                continue;
            }
            if (row.environment != nullptr && !IsSet(lookup(row.environment))) {
                return Fail(std::string("kivo: KIVO_DISPLAY=") + wanted + " but " + row.environment + " is not set");
            }
            return OpenFrom(rows, count, i, true, lookup, wait).choice;
        }
        return Fail(std::string("kivo: KIVO_DISPLAY=") + wanted + " is no display of this build (" + names + ")");
    }
    for (int i = 0; i < count; ++i) {
        const DisplayRow& row = *rows[i];
        if (row.environment != nullptr && IsSet(lookup(row.environment))) {
            return OpenFrom(rows, count, i, false, lookup, wait).choice;
        }
    }
    return Fail(NoDisplay(rows, count));
}

DisplayChoice OpenDisplay(EventWait& wait)
{
    return ChooseDisplay(kBuiltDisplayRows, kBuiltDisplayRowCount, FromEnvironment, wait);
}

} // namespace kivo
