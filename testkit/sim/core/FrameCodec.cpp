/*
 * Turns packets into flagged, stuffed frames and received bytes back into packets. Encode joins
 * channel and payload into one body and appends a checksum; Feed undoes this byte by byte and
 * keeps a partial frame in members between calls. Frames that fail the check are dropped without
 * notice.
 */
#include "testkit/sim/core/FrameCodec.h"

namespace testkit {
namespace {

constexpr uint8_t kFlag = 0x7E;
constexpr uint8_t kEscape = 0x7D;

// Rotates left by 3 before each XOR, so byte order counts: 01 02 gives 08^01 = 09, then 48^02 =
// 4A.
uint8_t Checksum(const std::vector<uint8_t>& body, size_t length) {
    uint8_t sum = 1;
    for (size_t i = 0; i < length; ++i) {
        sum = static_cast<uint8_t>((sum << 3) | (sum >> 5));
        sum ^= body[i];
    }
    return sum;
}

// Feed restores bit 5 with b | 0x20, so each value escaped here must have that bit set: 0x7E goes
// out as 7D 5E.
void AppendStuffed(std::vector<uint8_t>& out, uint8_t b) {
    if (b == 0x7D || b == 0x7E || b == 0x7F || b == 0xAA || b == 0xFF) {
        out.push_back(kEscape);
        out.push_back(b & 0xDF);
    } else {
        out.push_back(b);
    }
}

} // namespace

std::vector<uint8_t> FrameCodec::Encode(const SimPacket& packet, bool breakChecksum) {
    std::vector<uint8_t> body{packet.channel};
    body.insert(body.end(), packet.payload.begin(), packet.payload.end());
    std::vector<uint8_t> frame{kFlag};
    for (uint8_t b : body)
        AppendStuffed(frame, b);
    AppendStuffed(frame, static_cast<uint8_t>(Checksum(body, body.size()) ^ (breakChecksum ? 0x01 : 0x00)));
    frame.push_back(kFlag);
    return frame;
}

FrameCodec::Decoded FrameCodec::Feed(const uint8_t* bytes, size_t count) {
    Decoded out;
    for (size_t i = 0; i < count; ++i) {
        uint8_t b = bytes[i];
        if (b == kFlag) {
            // A flag with nothing collected opens a frame, so repeated flags do not close an empty
            // one.
            if (!inFrame_ || body_.empty()) {
                inFrame_ = true;
                continue;
            }
            size_t n = body_.size() - 1;
            if (!escape_ && n > 0 && Checksum(body_, n) == body_[n])
                out.packets.push_back({body_[0], std::vector<uint8_t>(body_.begin() + 1, body_.begin() + n)});
            Reset();
        } else if (!inFrame_) {
            if (b == kHello)
                ++out.hellos;
        } else if (b == kEscape) {
            escape_ = true;
        } else if (b != kHello && b != 0xFF) {
            // Encode escapes 0xAA and 0xFF, so raw ones inside a frame are not data and are
            // skipped before this point.
            body_.push_back(escape_ ? (b | 0x20) : b);
            escape_ = false;
        }
    }
    return out;
}

void FrameCodec::Reset() {
    body_.clear();
    inFrame_ = escape_ = false;
}

} // namespace testkit
