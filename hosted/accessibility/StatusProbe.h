// Whether the session asks for assistive technology, asked of the session bus without libdbus: a unix
// socket, the EXTERNAL greeting and two property reads of org.a11y.Status. Most sessions say no, and
// then the program never maps libdbus at all; the socket may stay open to hear when they change.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <cstdint>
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

// A session-bus connection that hears of changes to the switches after they said no.
struct StatusWatch {
    int fd = -1;
    // Bytes of messages that came after the answer and are not taken yet.
    std::string pending;
};

// The answer is waited for through `wait`; a stop signal ends it as NoAnswer. With `watch`, an Off
// answer leaves the connection open there, subscribed to the switches' changes; any other answer
// leaves it closed.
StatusAnswer ProbeAssistiveTechnology(
    const std::string& sessionAddress, int timeoutMs, EventWait& wait, StatusWatch* watch = nullptr);

enum class WatchNews {
    Nothing,
    // A switch changed: the bus must be asked again.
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

// The unix socket the first address of a bus address names (path= or abstract=, with its escapes);
// false for any other transport or a name that does not fit.
bool UnixSocketOf(const std::string& address, sockaddr_un& socketAddress, socklen_t& length);

// One message as the bus sent it.
struct WireMessage {
    uint8_t type = 0;
    bool bigEndian = false;
    const uint8_t* body = nullptr;
    uint32_t bodyLength = 0;
};

// The first whole message at the start of `bytes`: its length, 0 when more bytes must come, -1 when
// the bytes are no message (or one past 64 KiB, which no answer here needs).
long NextMessage(const uint8_t* bytes, size_t size, WireMessage& message);

// The boolean that the body of a Properties.Get reply holds; false when it holds anything else.
bool ReplyBoolean(const WireMessage& message, bool& value);

} // namespace kivo
