#pragma once
// Writes to an FTDI chip through libftdi's ftdi_write_data one USB packet at
// a time, so that a write that times out reports how much the chip took.
//
// libftdi 1.5 returns -1 for any failed bulk transfer, a time-out included,
// and then says nothing of what that transfer and the ones before it sent.
// A transfer of at most one packet goes out whole or not at all, so counting
// the packets that went out is the count written: a caller that sends the
// rest later never sends a byte twice.

#include "kvlib/linux/FtdiLibrary.h"

#include <cstdint>
#include <functional>

namespace kvlib {

class FtdiPacketWriter {
public:
    // ftdi_write_data's conventions: the bytes written, or negative when a
    // bulk transfer failed.
    using WriteData = std::function<int(const uint8_t* data, int size)>;
    // Whether the chip still answers (after a failed transfer).
    using StillThere = std::function<bool()>;

    // packetSize is the chip's bulk packet size (64 for an FT232R); 0 or
    // less takes 64.
    FtdiPacketWriter(WriteData writeData, StillThere stillThere, int packetSize);

    // A chip that stops taking data is a time-out: success with the count
    // written, 0 when nothing went out. A chip that no longer answers is an
    // I/O error.
    FtdiStatus Write(const uint8_t* data, uint32_t length, uint32_t& written) const;

private:
    WriteData writeData_;
    StillThere stillThere_;
    uint32_t packetSize_;
};

} // namespace kvlib
