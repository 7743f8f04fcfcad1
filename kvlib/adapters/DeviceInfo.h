#pragma once
// The identity of one adapter as the device list shows it.

#include "kvlib/link/DeviceCandidate.h"

#include <map>
#include <string>

namespace kvlib {

struct DeviceInfo {
    std::string description;
    std::string manufacturer;
    std::string manufacturerId;
    std::string serialNumber;
    bool invertRxd = false;
    bool invertTxd = false;

    friend bool operator==(const DeviceInfo&, const DeviceInfo&) = default;
};

// Ordered as the candidates order; devices are named by their position.
using DeviceList = std::map<DeviceCandidate, DeviceInfo>;

} // namespace kvlib
