#pragma once
// One link packet: a channel byte and its payload. The body is the channel
// byte followed by the payload, and is never empty.

#include "kvlib/bytes/ByteBuffer.h"

namespace kvlib {

struct Packet {
    uint8_t channel = 0;
    ByteBuffer payload;

    ByteBuffer Serialize() const;
    // Refuses an empty body.
    bool Parse(const ByteBuffer& body);
};

} // namespace kvlib
