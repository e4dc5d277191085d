// Whether the session asks for assistive technology, asked of the session bus without libdbus: a unix
// socket, the EXTERNAL greeting and two property reads of org.a11y.Status. Most sessions say no, and
// then the program never maps libdbus at all; the socket may stay open to hear when they change.
#pragma once

#include <string>

#include "hosted/display/EventWait.h"

namespace kivo {

enum class StatusAnswer {
    Off,
    On,
    // The bus is not there or did not answer in time: nothing more is tried.
    NoAnswer,
    // A bus this probe does not speak to (another transport, another greeting): libdbus must ask.
    CannotTell,
};

// A session-bus connection that hears of changes to the switches, and of the accessibility bus's
// service coming, after they were read.
struct StatusWatch {
    int fd = -1;
    // Bytes of messages that came after the answer and are not taken yet.
    std::string pending;
};

// The answer is waited for through `wait`; a stop signal ends it as NoAnswer. With `watch`, an Off or
// On answer leaves the connection open there, subscribed to those changes; any other answer leaves it
// closed.
StatusAnswer ProbeAssistiveTechnology(
    const std::string& sessionAddress, int timeoutMs, EventWait& wait, StatusWatch* watch = nullptr);

enum class WatchNews {
    Nothing,
    // A switch changed, or the service came: the bus must be asked again.
    Changed,
    // The bus hung up or sent what is no message: watching is over.
    Ended,
};

// What has come on a watch: reads what is there without waiting and takes the whole messages.
WatchNews ReadStatusWatch(StatusWatch& watch);

// Takes the whole messages from the front of `pending`, leaving the start of one yet to come. Changed
// when one of them is a signal: the subscription lets only the switches' changes through, and the
// answer to a new question, not the signal's word, says what they are now.
WatchNews TakeWatchedMessages(std::string& pending);

void CloseStatusWatch(StatusWatch& watch);

} // namespace kivo
