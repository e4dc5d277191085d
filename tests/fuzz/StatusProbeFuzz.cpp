// What a session bus may send the status probe, and any bus address: messages are taken apart
// within the bytes given, each at least a header long, and only a boolean variant reads as one. A
// watch keeps only the unfinished end of what came, never more than it was given.
#include <cstddef>
#include <cstdint>
#include <string>

#include "hosted/accessibility/BusWire.h"
#include "hosted/accessibility/StatusProbe.h"

namespace {

void Check(bool holds)
{
    if (!holds) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t at = 0;
    while (at < size) {
        kivo::WireMessage message;
        long length = kivo::NextMessage(data + at, size - at, message);
        if (length <= 0) {
            break;
        }
        Check(length >= 16 && static_cast<size_t>(length) <= size - at);
        Check(message.body >= data + at && message.body + message.bodyLength <= data + at + length);
        bool value = false;
        if (kivo::ReplyBoolean(message, value)) {
            Check(message.bodyLength == 8 && message.body[1] == 'b');
        }
        at += static_cast<size_t>(length);
    }
    std::string pending(reinterpret_cast<const char*>(data), size);
    kivo::WatchNews news = kivo::TakeWatchedMessages(pending);
    if (news != kivo::WatchNews::Ended) {
        Check(pending.size() <= size && pending == std::string(reinterpret_cast<const char*>(data) + size - pending.size(),
                                                    pending.size()));
        kivo::WireMessage message;
        Check(kivo::NextMessage(reinterpret_cast<const uint8_t*>(pending.data()), pending.size(), message) == 0);
    }
    sockaddr_un address{};
    socklen_t length = 0;
    if (kivo::UnixSocketOf(std::string(reinterpret_cast<const char*>(data), size), address, length)) {
        Check(length > offsetof(sockaddr_un, sun_path) && length <= sizeof address);
    }
    return 0;
}
