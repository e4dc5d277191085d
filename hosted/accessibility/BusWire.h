// The bus's wire form, as far as the status probe speaks it without libdbus: the unix socket an address
// names, a method call with string arguments, and the framing and boolean reply of what comes back.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace kivo {

// The message types the probe tells apart.
inline constexpr uint8_t kMethodReturn = 2;
inline constexpr uint8_t kError = 3;
inline constexpr uint8_t kSignal = 4;

// A method call in little-endian wire form with up to two string arguments (null: fewer).
std::string MethodCall(uint32_t serial, const char* destination, const char* path, const char* interface,
    const char* member, const char* first = nullptr, const char* second = nullptr);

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
