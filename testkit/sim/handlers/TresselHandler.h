#pragma once
// The Tressel controller on the link: two stored programs of PWM bytes and
// the receiver setting (the receiver number minus 1).
//
//   0xB2 [prog]                           -> 0x32 [prog, length low, length high]
//   0xB3 [prog, offset lo, hi, count]     -> 0x33 [prog, offset lo, hi, count bytes]
//   0xB4 [prog, length lo, hi]            -> 0x34 []   starts writing: length zero bytes
//   0xB5 [prog, offset lo, hi, bytes...]  -> 0x35 []   writes into the program being written
//   0xB6 [prog]                           -> 0x36 []   the written program replaces the stored one
//   0xB7 []                               -> 0x37 [setting]
//   0xB8 [setting]                        -> 0x38 []
//
// Reads past a program's end give zero bytes; writes past the announced
// length are dropped. A request too short for its fields is taken and left
// unanswered. Faults are set per request channel.
//
// State report lines: "tressel setting <n>" and "tressel program <i> <bytes>"
// (hexadecimal, the whole program on one line).

#include "testkit/sim/core/ProductHandler.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace testkit {

enum class TresselFault {
    None,
    Silent,       // takes the request and sends no reply
    WrongProgram, // the reply names the other program
    WrongOffset,  // a 0x33 reply names an offset one past the requested one
    Short,        // the reply keeps only its first byte (none when it has one)
    Padded,       // a 0x33 reply carries 1,000 data bytes more than asked for
    Truncated,    // a 0x33 reply carries at most 10 data bytes
};

class TresselHandler : public ProductHandler {
public:
    using Program = std::vector<uint8_t>;

    bool OnPacket(const SimPacket& request, std::vector<SimPacket>& replies) override;
    void AppendState(std::string& report) const override;

    // Through ProductCore::WithLock while the line runs.
    const Program& StoredProgram(int index) const { return programs_.at(static_cast<size_t>(index)); }
    void SetProgram(int index, Program bytes) { programs_.at(static_cast<size_t>(index)) = std::move(bytes); }
    uint8_t Setting() const { return setting_; }
    void SetSetting(uint8_t setting) { setting_ = setting; }
    // The fault hits the replies on that channel after the first `spared`.
    void SetFault(uint8_t requestChannel, TresselFault fault, uint32_t spared = 0) {
        faults_[requestChannel] = {fault, spared};
    }

private:
    static bool ProgramIndexFits(uint8_t index) { return index < 2; }
    struct Fault {
        TresselFault fault = TresselFault::None;
        uint32_t spared = 0;
    };

    void Reply(uint8_t requestChannel, SimPacket reply, std::vector<SimPacket>& replies);

    std::array<Program, 2> programs_;
    // The program being written between 0xB4 and 0xB6.
    std::array<Program, 2> pending_;
    uint8_t setting_ = 0;
    std::map<uint8_t, Fault> faults_;
};

} // namespace testkit
