#pragma once
// One adapter found by discovery, before it is opened. Native adapters are
// named by their hidraw node path and the name of their serial node (such as
// "ttyACM0", looked up in the device folder; an absolute path is used as it is).
// The order is the device-list order: FTDI before native, FTDI by location,
// native by HID path and then port name, byte-wise.

#include <compare>
#include <cstdint>
#include <string>

namespace kvlib {

enum class PortKind : int32_t { None = 0, Ftdi = 1, Native = 2 };

struct DeviceCandidate {
    PortKind kind = PortKind::None;
    std::string hidPath;
    std::string portName;
    uint32_t locationId = 0;

    std::strong_ordering operator<=>(const DeviceCandidate& other) const {
        if (auto c = kind <=> other.kind; c != 0)
            return c;
        if (kind == PortKind::Ftdi)
            return locationId <=> other.locationId;
        if (auto c = hidPath.compare(other.hidPath); c != 0)
            return c <=> 0;
        return portName.compare(other.portName) <=> 0;
    }
    bool operator==(const DeviceCandidate& other) const { return (*this <=> other) == 0; }
};

} // namespace kvlib
