/*
 * Joins channel and payload into one body and splits it again.
 */
#include "kvlib/link/Packet.h"

namespace kvlib {

ByteBuffer Packet::Serialize() const {
    ByteBuffer body;
    body.AppendByte(channel);
    body.AppendBytes(payload.Data(), payload.Size());
    return body;
}

bool Packet::Parse(const ByteBuffer& body) {
    if (body.Size() == 0)
        return false;
    // From here the old channel is lost, even if copying the payload fails.
    channel = body[0];
    payload.Clear();
    return payload.AppendBytes(body.Data() + 1, body.Size() - 1);
}

} // namespace kvlib
