/*
 * Wraps a body and its checksum into a frame, escaping byte values that would disturb the line.
 */
#include "kvlib/link/LinkFrame.h"

namespace kvlib {
namespace {

bool NeedsStuffing(uint8_t b) {
    return b == 0x7D || b == 0x7E || b == 0x7F || b == 0xAA || b == 0xFF;
}

bool AppendStuffed(ByteBuffer& out, uint8_t b) {
    // Clearing bit 5 leaves the reserved set: 0x7E goes out as 0x7D 0x5E.
    if (NeedsStuffing(b))
        return out.AppendByte(kFrameEscape) && out.AppendByte(b & 0xDF);
    return out.AppendByte(b);
}

} // namespace

uint8_t FrameChecksum(const uint8_t* bytes, uint32_t length) {
    uint8_t sum = 1;
    for (uint32_t i = 0; i < length; ++i) {
        // A lone byte 0x02 gives 8 ^ 2 = 0x0A.
        sum = static_cast<uint8_t>((sum << 3) | (sum >> 5));
        sum ^= bytes[i];
    }
    return sum;
}

bool EncodeFrame(const ByteBuffer& body, ByteBuffer& frame) {
    frame.Clear();
    bool ok = frame.AppendByte(kFrameFlag);
    for (uint32_t i = 0; ok && i < body.Size(); ++i)
        ok = AppendStuffed(frame, body[i]);
    ok = ok && AppendStuffed(frame, FrameChecksum(body.Data(), body.Size()));
    return ok && frame.AppendByte(kFrameFlag);
}

} // namespace kvlib
