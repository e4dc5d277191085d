// The bus's wire form, as far as the status probe speaks it without libdbus.
#include "hosted/accessibility/BusWire.h"

#include <algorithm>
#include <cstring>

namespace kivo {

namespace {

// Builds and reads D-Bus messages as plain bytes and does no input or output itself. UnixSocketOf
// turns a bus address into a socket address, MethodCall makes the bytes to send, and NextMessage
// cuts received bytes into messages, whose body ReplyBoolean can read. A WireMessage points into
// the caller's buffer, so that buffer must stay unchanged until the body has been read.
constexpr uint32_t kMaxPart = 64 * 1024;

uint32_t Read32(const uint8_t* at, bool bigEndian)
{
    return bigEndian ? (uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3])
                     : (uint32_t{at[3]} << 24 | uint32_t{at[2]} << 16 | uint32_t{at[1]} << 8 | at[0]);
}

// Rounds up to a multiple of 8: 77 becomes 80, and 80 stays 80.
size_t Align8(size_t length)
{
    return (length + 7) & ~size_t{7};
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The fields start at byte 16 and the body at a multiple of 8: aligning within each is aligning
// within the message.
void Align(std::string& out, size_t to)
{
    while (out.size() % to != 0) {
        out += '\0';
    }
}

void Word(std::string& out, uint32_t value)
{
    // The padding belongs before the number, and the bytes go lowest first to match the 'l' that
    // MethodCall starts with.
    Align(out, 4);
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>(value >> (8 * i) & 0xFF);
    }
}

void Text(std::string& out, const char* text)
{
    // The length leaves out the closing zero: "Hello" is written as 5, then six bytes.
    Word(out, static_cast<uint32_t>(std::strlen(text)));
    out += text;
    out += '\0';
}

void Signature(std::string& out, const char* signature)
{
    // Unlike Text, a signature has a one-byte length and needs no alignment.
    out += static_cast<char>(std::strlen(signature));
    out += signature;
    out += '\0';
}

void Field(std::string& out, char code, const char* type, const char* text)
{
    Align(out, 8);
    out += code;
    Signature(out, type);
    Text(out, text);
}

} // namespace

std::string MethodCall(uint32_t serial, const char* destination, const char* path, const char* interface,
    const char* member, const char* first, const char* second)
{
    std::string body;
    if (first != nullptr) {
        Text(body, first);
    }
    if (second != nullptr) {
        Text(body, second);
    }
    // The explicit 4 keeps the zero byte, which would otherwise end the string. The bytes say
    // little-endian, method call, no flags, protocol version 1.
    std::string bytes("l\x01\x00\x01", 4);
    Word(bytes, static_cast<uint32_t>(body.size()));
    Word(bytes, serial);
    std::string fields;
    Field(fields, 1, "o", path);
    Field(fields, 6, "s", destination);
    Field(fields, 2, "s", interface);
    Field(fields, 3, "s", member);
    // The body's signature is written out by hand because Field would give its value a four-byte
    // length.
    if (first != nullptr) {
        Align(fields, 8);
        fields += '\x08';
        Signature(fields, "g");
        Signature(fields, second != nullptr ? "ss" : "s");
    }
    // Taken before the padding, which the length must not count; NextMessage rounds up the same
    // way to find the body.
    Word(bytes, static_cast<uint32_t>(fields.size()));
    bytes += fields;
    Align(bytes, 8);
    bytes += body;
    return bytes;
}

bool UnixSocketOf(const std::string& address, sockaddr_un& socketAddress, socklen_t& length)
{
    std::string first = address.substr(0, address.find(';'));
    if (first.compare(0, 5, "unix:") != 0) {
        return false;
    }
    std::string name;
    bool abstract = false;
    size_t at = 5;
    while (at <= first.size()) {
        size_t end = std::min(first.find(',', at), first.size());
        std::string pair = first.substr(at, end - at);
        at = end + 1;
        size_t equals = pair.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        std::string key = pair.substr(0, equals);
        if (key != "path" && key != "abstract") {
            continue;
        }
        abstract = key == "abstract";
        name.clear();
        for (size_t i = equals + 1; i < pair.size(); ++i) {
            if (pair[i] != '%') {
                name += pair[i];
                continue;
            }
            // An escape needs two hex digits inside the pair: %2f gives 2 * 16 + 15 = 47, a slash,
            // and a lone %2 at the end fails the address.
            int high = i + 2 < pair.size() ? HexValue(pair[i + 1]) : -1;
            int low = i + 2 < pair.size() ? HexValue(pair[i + 2]) : -1;
            if (high < 0 || low < 0) {
                return false;
            }
            name += static_cast<char>(high * 16 + low);
            i += 2;
        }
    }
    // An abstract name starts after a leading zero byte and has no terminator, so its exact length
    // counts. A path starts at 0 and its closing zero is counted: "/run/bus" adds 8 + 1, abstract
    // "bus" adds 1 + 3.
    size_t offset = abstract ? 1 : 0;
    if (name.empty() || name.size() + offset >= sizeof socketAddress.sun_path ||
        (!abstract && name.find('\0') != std::string::npos)) {
        return false;
    }
    socketAddress = sockaddr_un{};
    socketAddress.sun_family = AF_UNIX;
    std::memcpy(socketAddress.sun_path + offset, name.data(), name.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + name.size() + (abstract ? 0 : 1));
    return true;
}

long NextMessage(const uint8_t* bytes, size_t size, WireMessage& message)
{
    if (size < 16) {
        return 0;
    }
    if ((bytes[0] != 'l' && bytes[0] != 'B') || bytes[3] != 1) {
        return -1;
    }
    bool bigEndian = bytes[0] == 'B';
    uint32_t bodyLength = Read32(bytes + 4, bigEndian);
    uint32_t fieldsLength = Read32(bytes + 12, bigEndian);
    // Checked before the sums, so a corrupt length can't make the caller wait for gigabytes.
    if (bodyLength > kMaxPart || fieldsLength > kMaxPart) {
        return -1;
    }
    // With 61 bytes of fields the body starts at 80, and an 8-byte body makes 88 in all.
    size_t bodyStart = Align8(16 + size_t{fieldsLength});
    size_t total = bodyStart + bodyLength;
    if (size < total) {
        return 0;
    }
    message.type = bytes[1];
    message.bigEndian = bigEndian;
    message.body = bytes + bodyStart;
    message.bodyLength = bodyLength;
    return static_cast<long>(total);
}

bool ReplyBoolean(const WireMessage& message, bool& value)
{
    // A variant: the signature "b", its padding to 4, and the boolean as a 32-bit 0 or 1.
    const uint8_t* body = message.body;
    // The length is tested before the body is read, since a shorter body may not hold these bytes.
    if (message.type != kMethodReturn || message.bodyLength != 8 || body[0] != 1 || body[1] != 'b' || body[2] != 0) {
        return false;
    }
    uint32_t word = Read32(body + 4, message.bigEndian);
    if (word > 1) {
        return false;
    }
    value = word == 1;
    return true;
}

} // namespace kivo
