/*
 * Keeps a byte array that read and write requests address over the link, and prints it for the
 * state report. Requests on its two channels count as taken even when they are too short to
 * answer, so no later handler sees them. The contents outlive a product reset, as the handler does
 * not override OnReset.
 */
#include "testkit/sim/handlers/EepromHandler.h"

#include "testkit/sim/core/AppendHex.h"

#include <algorithm>
#include <span>

namespace testkit {
namespace {

constexpr uint8_t kRead = 0xD0;
constexpr uint8_t kReadReply = 0x50;
constexpr uint8_t kWrite = 0xD1;
constexpr uint8_t kWriteReply = 0x51;
constexpr size_t kBytesPerLine = 32;

} // namespace

bool EepromHandler::OnPacket(const SimPacket& request, std::vector<SimPacket>& replies) {
    const auto& p = request.payload;
    if (request.channel == kRead) {
        if (p.size() >= 3) {
            // Low byte first: 40 01 is address 0x140, or 320.
            size_t address = p[0] | (p[1] << 8);
            SimPacket reply{kReadReply, {}};
            for (size_t i = 0; i < p[2]; ++i)
                reply.payload.push_back(address + i < contents_.size() ? contents_[address + i] : 0xFF);
            // Long adds to the bytes read and Half cuts them, while Huge sets the total length and
            // keeps the bytes read in front.
            if (fault_ == EepromFault::Long)
                reply.payload.resize(reply.payload.size() + 200, 0xA5);
            else if (fault_ == EepromFault::Half)
                reply.payload.resize(reply.payload.size() / 2);
            else if (fault_ == EepromFault::Huge)
                reply.payload.resize(256 * 1024, 0xA5);
            replies.push_back(std::move(reply));
        }
        return true;
    }
    if (request.channel == kWrite) {
        if (p.size() >= 2) {
            size_t address = p[0] | (p[1] << 8);
            // Data starts at index 2, hence the - 2. Each byte is checked alone, so a write across
            // the end stores the part that fits and is still acknowledged.
            for (size_t i = 2; i < p.size(); ++i)
                if (address + i - 2 < contents_.size())
                    contents_[address + i - 2] = p[i];
            replies.push_back({kWriteReply, {}});
        }
        return true;
    }
    return false;
}

void EepromHandler::AppendState(std::string& report) const {
    for (size_t at = 0; at < contents_.size(); at += kBytesPerLine) {
        report += "eeprom ";
        AppendHex(report, at, 4);
        report += ' ';
        // The last line may be shorter: 100 bytes give three full lines and one of 4 bytes at
        // 0060.
        size_t end = std::min(contents_.size(), at + kBytesPerLine);
        AppendHexBytes(report, std::span(contents_).subspan(at, end - at));
        report += '\n';
    }
}

} // namespace testkit
