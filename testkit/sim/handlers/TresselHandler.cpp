/*
 * Serves the controller's requests from programs held in memory. OnPacket checks a request, reads
 * or changes the state and builds the answer, then passes it to Reply, which applies the fault set
 * for that channel and queues the result. Written bytes gather in a second set of buffers, so a
 * start, its writes and a finish have to come in that order for the stored program to change.
 * Faults alter the answer alone: a write whose reply is dropped has still taken effect.
 */
#include "testkit/sim/handlers/TresselHandler.h"

#include "testkit/sim/core/AppendHex.h"

#include <algorithm>

namespace testkit {
namespace {

constexpr uint8_t kLength = 0xB2;
constexpr uint8_t kRead = 0xB3;
constexpr uint8_t kStartWrite = 0xB4;
constexpr uint8_t kWrite = 0xB5;
constexpr uint8_t kFinishWrite = 0xB6;
constexpr uint8_t kReadSetting = 0xB7;
constexpr uint8_t kWriteSetting = 0xB8;
constexpr uint8_t kReplyOffset = 0x80;
constexpr size_t kLargestRead = 128;

// Little-endian: bytes 34 12 give 0x1234. The caller has to check that p reaches at + 1.
size_t Word(const std::vector<uint8_t>& p, size_t at) {
    return p[at] | (p[at + 1] << 8);
}

} // namespace

void TresselHandler::Reply(uint8_t requestChannel, SimPacket reply, std::vector<SimPacket>& replies) {
    TresselFault fault = TresselFault::None;
    if (auto it = faults_.find(requestChannel); it != faults_.end()) {
        // With spared = 2, two replies go out whole and the third is the first one hit. Requests
        // that get no answer never come here, so they do not count.
        if (it->second.spared > 0)
            --it->second.spared;
        else
            fault = it->second.fault;
    }
    switch (fault) {
    case TresselFault::Silent:
        return;
    case TresselFault::WrongProgram:
        if (!reply.payload.empty())
            reply.payload[0] ^= 1;
        break;
    case TresselFault::WrongOffset:
        // Adds one with a carry into the high byte: FF 00 becomes 00 01.
        if (reply.channel == kRead - kReplyOffset && reply.payload.size() >= 3 && ++reply.payload[1] == 0)
            ++reply.payload[2];
        break;
    case TresselFault::Short:
        reply.payload.resize(reply.payload.size() > 1 ? 1 : 0);
        break;
    case TresselFault::Padded:
        if (reply.channel == kRead - kReplyOffset)
            reply.payload.resize(reply.payload.size() + 1000, 0x5A);
        break;
    case TresselFault::Truncated:
        if (reply.channel == kRead - kReplyOffset)
            reply.payload.resize(std::min<size_t>(reply.payload.size(), 3 + 10));
        break;
    case TresselFault::None:
        break;
    }
    replies.push_back(std::move(reply));
}

bool TresselHandler::OnPacket(const SimPacket& request, std::vector<SimPacket>& replies) {
    const std::vector<uint8_t>& p = request.payload;
    const uint8_t c = request.channel;
    if (c < kLength || c > kWriteSetting)
        return false;
    SimPacket reply{static_cast<uint8_t>(c - kReplyOffset), {}};
    const bool withProgram = c != kReadSetting && c != kWriteSetting;
    // Every request but the two for the setting names a program first. Checking it here lets the
    // cases below index both arrays with p[0].
    if (withProgram && (p.empty() || !ProgramIndexFits(p[0])))
        return true;
    switch (c) {
    case kLength: {
        // The reply has two bytes for the length, so a longer program is reported as 65535.
        const size_t length = std::min<size_t>(programs_[p[0]].size(), 0xFFFF);
        reply.payload = {p[0], static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8)};
        break;
    }
    case kRead: {
        if (p.size() < 4)
            return true;
        const Program& program = programs_[p[0]];
        const size_t offset = Word(p, 1);
        reply.payload = {p[0], p[1], p[2]};
        // A count of 200 is answered with 128 data bytes, so a reader has to go by the reply's
        // size.
        for (size_t i = 0; i < std::min<size_t>(p[3], kLargestRead); ++i)
            reply.payload.push_back(offset + i < program.size() ? program[offset + i] : 0);
        break;
    }
    case kStartWrite:
        if (p.size() < 3)
            return true;
        // Reads keep giving the stored program until 0xB6. Starting again discards what was
        // written so far.
        pending_[p[0]].assign(Word(p, 1), 0);
        break;
    case kWrite: {
        if (p.size() < 3)
            return true;
        Program& program = pending_[p[0]];
        const size_t offset = Word(p, 1);
        for (size_t i = 3; i < p.size(); ++i)
            if (offset + i - 3 < program.size())
                program[offset + i - 3] = p[i];
        break;
    }
    case kFinishWrite:
        // A copy, so a repeated 0xB6 stores the same bytes again. With no 0xB4 before it, the
        // stored program becomes empty.
        programs_[p[0]] = pending_[p[0]];
        break;
    case kReadSetting:
        reply.payload = {setting_};
        break;
    case kWriteSetting:
        if (p.empty())
            return true;
        setting_ = p[0];
        break;
    }
    Reply(c, std::move(reply), replies);
    return true;
}

void TresselHandler::AppendState(std::string& report) const {
    report += "tressel setting " + std::to_string(setting_) + "\n";
    for (size_t i = 0; i < programs_.size(); ++i) {
        report += "tressel program " + std::to_string(i) + " ";
        AppendHexBytes(report, programs_[i]);
        report += '\n';
    }
}

} // namespace testkit
