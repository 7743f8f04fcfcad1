#pragma once
// The link's framing as the product speaks it: frames between 0x7E flags with
// byte stuffing and a rotating checksum, and raw 0xAA hello bytes between
// frames. Encoding is stateless; decoding keeps the state of a frame that
// spans several reads.

#include "testkit/sim/core/SimPacket.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testkit {

class FrameCodec {
public:
    static constexpr uint8_t kHello = 0xAA;

    // `breakChecksum` sends a checksum that is one bit off, as a line fault would.
    static std::vector<uint8_t> Encode(const SimPacket& packet, bool breakChecksum = false);

    // What one run of received bytes held: the frames that checked, in order,
    // and the hello bytes seen outside frames.
    struct Decoded {
        std::vector<SimPacket> packets;
        uint32_t hellos = 0;
    };
    Decoded Feed(const uint8_t* bytes, size_t count);
    // Forgets a half-received frame.
    void Reset();

private:
    std::vector<uint8_t> body_;
    bool inFrame_ = false;
    bool escape_ = false;
};

} // namespace testkit
