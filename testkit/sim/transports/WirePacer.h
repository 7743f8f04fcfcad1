#pragma once
// Holds one direction of the line to the real wire rate: each call waits
// until the bytes would have left a 19200-baud 8N2 line that carried
// everything before them. A pacer that is off never waits.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace testkit {

// Wire time of one byte at 19200 baud with 1 start, 8 data and 2 stop bits.
constexpr std::chrono::nanoseconds kWireByteTime{11'000'000'000LL / 19200};

// Seconds the line needs to carry this many bytes.
inline double WireSeconds(size_t bytes) {
    return std::chrono::duration<double>(kWireByteTime * static_cast<int64_t>(bytes)).count();
}

class WirePacer {
public:
    explicit WirePacer(bool on) : on_(on) {}

    void Hold(size_t bytes);

private:
    bool on_;
    std::chrono::steady_clock::time_point lineFreeAt_{};
};

} // namespace testkit
