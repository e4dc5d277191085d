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

std::string CannotOpen(const DisplayRow& row, const char* named, const std::string& reason)
{
    std::string error = std::string("kivo: cannot open the ") + row.name + " display";
    if (named != nullptr) {
        error += std::string(" \"") + named + "\"";
    }
    if (!reason.empty()) {
        error += ": " + reason;
    }
    return error;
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

// Opens rows[first], or where it gives way the next row whose variable is set, and so on.
DisplayChoice OpenFrom(
    const DisplayRow* const* rows, int count, int first, const char* (*lookup)(const char*), EventWait& wait)
{
    const DisplayRow& row = *rows[first];
    const char* named = row.environment != nullptr ? lookup(row.environment) : nullptr;
    int next = NextNamed(rows, count, first, lookup);
    DisplayOpening opening = row.open(named, next >= 0, wait);
    if (opening.display != nullptr) {
        return Opened(std::move(opening));
    }
    if (!opening.givesWay || next < 0) {
        return Fail(CannotOpen(row, named, opening.reason));
    }
    DisplayChoice instead = OpenFrom(rows, count, next, lookup, wait);
    if (instead.display != nullptr) {
        return instead;
    }
    // What it gave way to is not there after all (a stale name): better its own window than none.
    DisplayOpening fallback = row.open(named, false, wait);
    if (fallback.display == nullptr) {
        return instead;
    }
    std::string notice = instead.error + "; the " + row.name + " display is used instead";
    if (!fallback.notice.empty()) {
        notice += ", and " + fallback.notice;
    }
    return DisplayChoice{std::move(fallback.display), "", std::move(notice)};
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
            return OpenFrom(rows, count, i, lookup, wait);
        }
        return Fail(std::string("kivo: KIVO_DISPLAY=") + wanted + " is no display of this build (" + names + ")");
    }
    for (int i = 0; i < count; ++i) {
        const DisplayRow& row = *rows[i];
        if (row.environment != nullptr && IsSet(lookup(row.environment))) {
            return OpenFrom(rows, count, i, lookup, wait);
        }
    }
    return Fail(NoDisplay(rows, count));
}

DisplayChoice OpenDisplay(EventWait& wait)
{
    return ChooseDisplay(kBuiltDisplayRows, kBuiltDisplayRowCount, FromEnvironment, wait);
}

} // namespace kivo
