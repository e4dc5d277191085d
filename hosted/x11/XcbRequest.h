// Requests of X extensions sent through Xlib's own XCB connection, for the few that the display
// makes: written out here, they need no library of each extension, each of which would cost the
// start a shared object to load.
#pragma once

#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdint>
#include <cstdlib>

namespace kivo {

// Sends `body`, a request whose first four bytes XCB fills in, as request `opcode` of `extension`;
// its sequence number. An error of a request without a reply goes to Xlib's handler.
template <typename Body>
unsigned int SendXcbRequest(xcb_connection_t* xcb, xcb_extension_t& extension, uint8_t opcode, bool replies, Body& body)
{
    xcb_protocol_request_t request{2, &extension, opcode, static_cast<uint8_t>(replies ? 0 : 1)};
    // XCB writes its own header into the two parts before the body.
    iovec parts[4] = {};
    parts[2].iov_base = &body;
    parts[2].iov_len = sizeof body;
    parts[3].iov_len = -sizeof body & 3;
    return xcb_send_request(xcb, replies ? XCB_REQUEST_CHECKED : 0, parts + 2, &request);
}

// The reply to request `sequence`, for the caller to free; null when the server answered with an error.
inline void* TakeXcbReply(xcb_connection_t* xcb, unsigned int sequence)
{
    xcb_generic_error_t* error = nullptr;
    void* reply = xcb_wait_for_reply(xcb, sequence, &error);
    std::free(error);
    return reply;
}

// Where `reply` ends, as long as its header says: a reply has 32 bytes and as many words again as its
// length field gives.
inline const uint8_t* ReplyEnd(const void* reply)
{
    const auto* generic = static_cast<const xcb_generic_reply_t*>(reply);
    return static_cast<const uint8_t*>(reply) + 32 + size_t{generic->length} * 4;
}

} // namespace kivo
