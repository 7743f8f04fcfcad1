/*
 * Cuts a write into pieces of at most one packet and adds up what each call took, ending at the
 * first short or failed piece. After a failure the second callback decides whether that counts as
 * a time-out or an I/O error.
 */
#include "kvlib/linux/FtdiPacketWriter.h"

#include <algorithm>
#include <utility>

namespace kvlib {
namespace {

constexpr uint32_t kFullSpeedPacket = 64;

} // namespace

FtdiPacketWriter::FtdiPacketWriter(WriteData writeData, StillThere stillThere, int packetSize)
    : writeData_(std::move(writeData)), stillThere_(std::move(stillThere)),
      packetSize_(packetSize > 0 ? static_cast<uint32_t>(packetSize) : kFullSpeedPacket) {}

FtdiStatus FtdiPacketWriter::Write(const uint8_t* data, uint32_t length, uint32_t& written) const {
    written = 0;
    while (written < length) {
        const uint32_t piece = std::min(length - written, packetSize_);
        const int sent = writeData_(data + written, static_cast<int>(piece));
        // The pieces already counted stay in written: with 150 bytes and 64-byte packets, a
        // failure on the second piece leaves 64.
        if (sent < 0)
            return stillThere_() ? kFtdiOk : kFtdiIoError;
        written += std::min(static_cast<uint32_t>(sent), piece);
        if (static_cast<uint32_t>(sent) < piece) // the chip took part of it: no more now
            return kFtdiOk;
    }
    return kFtdiOk;
}

} // namespace kvlib
