#pragma once
// A KVLight controller of type 1.1 on the link. Each request on channel 0x94
// is [kind, data...]; the controller stores what the kind carries and answers
// on channel 20 with [kind, 1, check], check being kind plus every data byte,
// mod 256. Kinds: 6 a marker byte (0xFF opens a run, 0x40 closes it),
// 5 blocks of [index, time, level], 3 the top tracks' start blocks and the
// total, 4 the bottom tracks' start blocks, 7 no-signal, 2 hysteresis,
// 8 turn-off points, 1 trip points (one byte per channel each).
//
// A request on channel 0x95 (no data) makes it dump what it holds, one packet
// per channel: 25 "programT" trip points, 26 "programH" top starts,
// 27 "programL" bottom starts, 28 "program" the blocks as [time, level] up to
// the total, 29 hysteresis, 30 "defaults" no-signal bytes, 31 turn-off points.
//
// Faults bend the replies to programming requests (see LightFault); the
// product core's faults (late, duplicated, corrupt, hang-up) come on top.

#include "testkit/sim/core/ProductHandler.h"

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace testkit {

// What a type 1.1 controller holds.
struct LightControllerMemory {
    static constexpr size_t kBlocks = 106;
    struct Block {
        uint8_t time = 0;
        uint8_t level = 0;
        bool operator==(const Block&) const = default;
    };
    std::array<Block, kBlocks> blocks{};
    std::vector<uint8_t> topStarts;
    std::vector<uint8_t> bottomStarts;
    std::vector<uint8_t> noSignal;
    std::vector<uint8_t> hysteresis;
    std::vector<uint8_t> turnOff;
    std::vector<uint8_t> trip;
    std::vector<uint8_t> markers; // kind 6 bytes, in the order they came
};

enum class LightFault {
    None,
    Silent,       // no reply
    WrongCheck,   // the check byte is off by one
    Refused,      // success byte 0; nothing is stored
    WrongKind,    // the reply names the next kind
    TwoByteReply, // [kind, 1] only
};

class LightControllerHandler : public ProductHandler {
public:
    static constexpr uint8_t kRequestChannel = 0x94;
    static constexpr uint8_t kReplyChannel = 20;
    static constexpr uint8_t kDumpChannel = 0x95;

    bool OnPacket(const SimPacket& request, std::vector<SimPacket>& replies) override;
    // "light <item> <bytes>" lines in hexadecimal.
    void AppendState(std::string& report) const override;

    // Bends the replies to every programming request from now on. Read and
    // set through ProductCore::WithLock while the line runs.
    void SetFault(LightFault fault) { fault_ = fault; }
    // Bends the next `count` requests (a resent request counts again) before
    // the standing fault applies; queued faults run in the order given.
    void QueueFaults(LightFault fault, int count) { script_.insert(script_.end(), count, fault); }
    const LightControllerMemory& Memory() const { return memory_; }
    // Programming requests seen, bent ones included.
    size_t Requests() const { return requests_; }

private:
    LightFault TakeFault();
    void Store(uint8_t kind, const std::vector<uint8_t>& data);
    void Dump(std::vector<SimPacket>& replies) const;

    LightControllerMemory memory_;
    LightFault fault_ = LightFault::None;
    std::deque<LightFault> script_;
    size_t requests_ = 0;
};

} // namespace testkit
