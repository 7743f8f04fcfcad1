#pragma once
// One packet on the link as the simulated product sees it: the channel byte
// and the payload, without framing.

#include <cstdint>
#include <vector>

namespace testkit {

struct SimPacket {
    uint8_t channel = 0;
    std::vector<uint8_t> payload;
    bool operator==(const SimPacket&) const = default;
};

} // namespace testkit
