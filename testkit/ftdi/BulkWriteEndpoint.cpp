#include "testkit/ftdi/BulkWriteEndpoint.h"

#include <algorithm>

namespace testkit {

int BulkWriteEndpoint::WriteData(const uint8_t* data, int size) {
    int offset = 0;
    while (offset < size) {
        const int chunk = std::min(kChunkSize, size - offset);
        // One bulk transfer: packet after packet while the chip has room.
        int sent = 0;
        while (present_ && sent < chunk && room_ > 0) {
            const int packet = std::min(kPacketSize, chunk - sent);
            wire_.insert(wire_.end(), data + offset + sent, data + offset + sent + packet);
            sent += packet;
            --room_;
        }
        if (sent < chunk)
            return -1; // LIBUSB_ERROR_TIMEOUT or _NO_DEVICE, reported alike
        offset += sent;
    }
    return offset;
}

} // namespace testkit
