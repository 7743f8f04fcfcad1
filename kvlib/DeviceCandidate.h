#pragma once
// One adapter found by discovery, before it is opened. Candidates order the
// device list, and so the indices the device exports use: FTDI adapters
// first by location identifier, then native adapters by HID path and port
// name, compared byte by byte.

#include <compare>
#include <cstdint>
#include <string>

namespace kvlib {

enum class CandidateKind : int32_t { None = 0, Ftdi = 1, Native = 2 };

struct DeviceCandidate {
    CandidateKind kind = CandidateKind::None;
    std::string hidPath;     // native: the hidraw node, e.g. /dev/hidraw3
    std::string portName;    // native: the CDC tty node, e.g. /dev/ttyACM0
    uint32_t locationId = 0; // FTDI: bus and port path (DeviceTree::FtdiLocationId)

    friend bool operator==(const DeviceCandidate& a, const DeviceCandidate& b) { return (a <=> b) == 0; }
    friend std::strong_ordering operator<=>(const DeviceCandidate& a, const DeviceCandidate& b) {
        if (a.kind != b.kind)
            return static_cast<int32_t>(a.kind) <=> static_cast<int32_t>(b.kind);
        if (a.kind == CandidateKind::Ftdi)
            return a.locationId <=> b.locationId;
        // std::string compares as unsigned bytes (char_traits<char>::compare).
        if (auto c = a.hidPath.compare(b.hidPath); c != 0)
            return c <=> 0;
        return a.portName.compare(b.portName) <=> 0;
    }
};

} // namespace kvlib
