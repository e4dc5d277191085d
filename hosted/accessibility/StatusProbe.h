// Whether the session asks for assistive technology, asked of the session bus without libdbus: a unix
// socket, the EXTERNAL greeting and two property reads of org.a11y.Status. Most sessions say no, and
// then the program never maps libdbus at all.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace kivo {

enum class StatusAnswer {
    Off,
    On,
    // The bus is not there or did not answer in time: nothing more is tried.
    NoAnswer,
    // A bus this probe does not speak to (another transport, another greeting): libdbus must ask.
    CannotTell,
};

StatusAnswer ProbeAssistiveTechnology(const std::string& sessionAddress, int timeoutMs);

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
