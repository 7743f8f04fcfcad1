#pragma once
// The ways the simulated product misbehaves on purpose.

namespace testkit {

enum class SimFault {
    None,
    Silent,     // reads everything, answers nothing (no echo either)
    Delayed,    // every answer leaves after delayMs
    Duplicated, // every reply frame is sent twice
    Corrupted,  // every reply frame has a wrong checksum
    Short,      // every reply payload loses its second half
    HangUp,     // the line is hung up at the next received byte
};

} // namespace testkit
