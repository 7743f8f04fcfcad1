/*
 * Acts as the light controller: programming requests change its memory and get a reply that a
 * fault may bend, while a dump request sends the memory back. Each programming request with a
 * payload uses one fault, from the script first and then the standing one. The fault decides both
 * whether the data is stored and what the reply looks like. Memory is kept across a product reset,
 * as OnReset is not overridden.
 */
#include "testkit/sim/handlers/LightControllerHandler.h"

#include "testkit/sim/core/AppendHex.h"

#include <numeric>
#include <string>

namespace testkit {
namespace {

// With no bytes the line still appears, ending in the space after the item, so the report has the
// same lines in every state.
void AppendLine(std::string& report, const char* item, const std::vector<uint8_t>& bytes) {
    report += "light ";
    report += item;
    report += ' ';
    AppendHexBytes(report, bytes);
    report += '\n';
}

} // namespace

LightFault LightControllerHandler::TakeFault() {
    if (script_.empty())
        return fault_;
    const LightFault next = script_.front();
    script_.pop_front();
    return next;
}

bool LightControllerHandler::OnPacket(const SimPacket& request, std::vector<SimPacket>& replies) {
    if (request.channel == kDumpChannel) {
        Dump(replies);
        return true;
    }
    if (request.channel != kRequestChannel)
        return false;
    ++requests_;
    // Counted but otherwise ignored: without a kind there is nothing to store or answer, and no
    // scripted fault is used up.
    if (request.payload.empty())
        return true;
    const uint8_t kind = request.payload[0];
    const std::vector<uint8_t> data(request.payload.begin() + 1, request.payload.end());
    // Summed as unsigned and then cut to a byte: kind 2 with data 100 and 200 gives 302, sent as
    // 46.
    const auto check = static_cast<uint8_t>(std::accumulate(data.begin(), data.end(), unsigned{kind}));
    const LightFault fault = TakeFault();
    // Every fault but Refused stores the data, even when the reply is missing or wrong. A sender
    // that repeats a kind 6 request after such a reply therefore adds its markers twice.
    if (fault != LightFault::Refused)
        Store(kind, data);
    switch (fault) {
    case LightFault::Silent:
        break;
    case LightFault::WrongCheck:
        replies.push_back({kReplyChannel, {kind, 1, static_cast<uint8_t>(check + 1)}});
        break;
    case LightFault::Refused:
        replies.push_back({kReplyChannel, {kind, 0, check}});
        break;
    case LightFault::WrongKind:
        replies.push_back({kReplyChannel, {static_cast<uint8_t>(kind + 1), 1, check}});
        break;
    case LightFault::TwoByteReply:
        replies.push_back({kReplyChannel, {kind, 1}});
        break;
    case LightFault::None:
        replies.push_back({kReplyChannel, {kind, 1, check}});
        break;
    }
    return true;
}

// Markers add up and blocks are set one by one, while the other known kinds replace their whole
// list. Lengths are not checked here, so a list holds just what the last request carried.
void LightControllerHandler::Store(uint8_t kind, const std::vector<uint8_t>& data) {
    switch (kind) {
    case 6:
        memory_.markers.insert(memory_.markers.end(), data.begin(), data.end());
        break;
    case 5:
        // Takes whole triples only: 0, 10, 20, 1, 30 sets block 0 and ignores the last two bytes.
        // An index of 106 or more is skipped to stay inside the array.
        for (size_t i = 0; i + 2 < data.size(); i += 3)
            if (data[i] < LightControllerMemory::kBlocks)
                memory_.blocks[data[i]] = {data[i + 1], data[i + 2]};
        break;
    case 3:
        memory_.topStarts = data;
        break;
    case 4:
        memory_.bottomStarts = data;
        break;
    case 7:
        memory_.noSignal = data;
        break;
    case 2:
        memory_.hysteresis = data;
        break;
    case 8:
        memory_.turnOff = data;
        break;
    case 1:
        memory_.trip = data;
        break;
    default:
        break;
    }
}

void LightControllerHandler::Dump(std::vector<SimPacket>& replies) const {
    std::vector<uint8_t> blocks;
    // The last top start is the total number of blocks; before any kind 3 request it counts as 0
    // and the block packet goes out empty. The loop also stops at kBlocks, since the total is a
    // byte from the sender and may reach 255.
    const size_t total = memory_.topStarts.empty() ? 0 : memory_.topStarts.back();
    for (size_t i = 0; i < total && i < LightControllerMemory::kBlocks; ++i) {
        blocks.push_back(memory_.blocks[i].time);
        blocks.push_back(memory_.blocks[i].level);
    }
    replies.push_back({25, memory_.trip});
    replies.push_back({26, memory_.topStarts});
    replies.push_back({27, memory_.bottomStarts});
    replies.push_back({28, blocks});
    replies.push_back({29, memory_.hysteresis});
    replies.push_back({30, memory_.noSignal});
    replies.push_back({31, memory_.turnOff});
}

// Unlike Dump, this writes all 106 blocks whatever the total says, and the markers too, so a test
// can see blocks outside the program.
void LightControllerHandler::AppendState(std::string& report) const {
    std::vector<uint8_t> blocks;
    for (const auto& block : memory_.blocks) {
        blocks.push_back(block.time);
        blocks.push_back(block.level);
    }
    AppendLine(report, "blocks", blocks);
    AppendLine(report, "top", memory_.topStarts);
    AppendLine(report, "bottom", memory_.bottomStarts);
    AppendLine(report, "nosignal", memory_.noSignal);
    AppendLine(report, "hysteresis", memory_.hysteresis);
    AppendLine(report, "turnoff", memory_.turnOff);
    AppendLine(report, "trip", memory_.trip);
    AppendLine(report, "markers", memory_.markers);
}

} // namespace testkit
