#pragma once
// An FTDI chip's bulk OUT endpoint as libftdi 1.5's ftdi_write_data drives
// it, for testing the layer above libftdi without a chip: data goes out in
// chunks of writebuffer_chunksize bytes, each one bulk transfer of 64-byte
// packets. A chip that has no room NAKs until the transfer times out, and
// ftdi_write_data then returns -1 (as for every failed transfer), saying
// nothing of the packets that did go out.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace testkit {

class BulkWriteEndpoint {
public:
    static constexpr int kPacketSize = 64;
    static constexpr int kChunkSize = 4096; // libftdi's default writebuffer_chunksize

    // Packets the chip takes from now on before it stops taking data.
    void SetRoom(std::size_t packets) { room_ = packets; }
    // Every transfer fails, and so does every status poll.
    void Unplug() { present_ = false; }
    bool Present() const { return present_; }

    // ftdi_write_data (libftdi 1.5): size on success, -1 when a transfer failed.
    int WriteData(const uint8_t* data, int size);

    // Every byte the chip took, in order.
    const std::vector<uint8_t>& Wire() const { return wire_; }

private:
    std::size_t room_ = std::numeric_limits<std::size_t>::max();
    bool present_ = true;
    std::vector<uint8_t> wire_;
};

} // namespace testkit
