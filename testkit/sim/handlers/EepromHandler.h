#pragma once
// The product's EEPROM on the link: a read request on 0xD0 (address low,
// address high, count) is answered on 0x50 with the bytes; a write on 0xD1
// (address low, address high, bytes) is acknowledged on 0x51. Reads past the
// end give 0xFF, writes past it are dropped.

#include "testkit/sim/core/ProductHandler.h"

#include <cstdint>
#include <vector>

namespace testkit {

// Read replies of another length than asked for.
enum class EepromFault {
    None,
    Long, // 200 bytes more
    Half, // the first half
    Huge, // 256 KiB
};

class EepromHandler : public ProductHandler {
public:
    explicit EepromHandler(std::vector<uint8_t> contents) : contents_(std::move(contents)) {}

    bool OnPacket(const SimPacket& request, std::vector<SimPacket>& replies) override;
    // "eeprom <address> <bytes>" lines, 32 bytes a line, both in hexadecimal.
    void AppendState(std::string& report) const override;

    const std::vector<uint8_t>& Contents() const { return contents_; }
    void SetFault(EepromFault fault) { fault_ = fault; }

private:
    std::vector<uint8_t> contents_;
    EepromFault fault_ = EepromFault::None;
};

} // namespace testkit
