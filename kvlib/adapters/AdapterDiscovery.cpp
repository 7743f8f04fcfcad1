#include "kvlib/adapters/AdapterDiscovery.h"

#include "kvlib/adapters/AdapterIdentity.h"
#include "kvlib/bytes/CharConversion.h"
#include "kvlib/link/PortHandle.h"
#include "kvlib/linux/FtdiAccess.h"
#include "kvlib/linux/FtdiLibrary.h"

#include <algorithm>
#include <map>

namespace kvlib {
namespace {

// The chip's strings are UTF-16 units, which reach the caller narrowed by
// their low byte like every other string; cut to the EEPROM's buffer.
std::string Cut(const std::string& usbString, std::size_t buffer) {
    std::u16string units = Utf8ToUnits(usbString);
    units.resize(std::min(units.size(), buffer - 1));
    return WideToNarrow(units);
}

// What the chip's USB descriptors say, cut to the EEPROM's buffers; the
// manufacturer id is the prefix its serial numbers are formed from. The
// inversion flags live only in the EEPROM and read as false here.
DeviceInfo FtdiIdentity(const FtdiUsbNode& node) {
    DeviceInfo info;
    info.description = Cut(node.description, kFtdiDescriptionSize);
    info.manufacturer = Cut(node.manufacturer, kFtdiManufacturerSize);
    info.serialNumber = Cut(node.serialNumber, kFtdiSerialNumberSize);
    info.manufacturerId = info.serialNumber.substr(0, 2);
    return info;
}

} // namespace

std::vector<DeviceCandidate> DiscoverCandidates(const DeviceTree& tree) {
    std::vector<DeviceCandidate> candidates;
    if (FtdiLibrary::Functions())
        for (const auto& node : tree.FtdiDevices())
            candidates.push_back({PortKind::Ftdi, {}, {}, node.locationId});
    for (const auto& node : tree.NativeAdapters())
        candidates.push_back({PortKind::Native, node.hidPath, node.portName, 0});
    return candidates;
}

DeviceList BuildDeviceList(const DeviceTree& tree) {
    // A chip that the user could not open is left out, as one that does not open.
    std::map<uint32_t, FtdiUsbNode> ftdiNodes;
    for (auto& node : FtdiAccess::Openable(tree.FtdiDevices()))
        ftdiNodes.emplace(node.locationId, node);
    DeviceList list;
    for (const auto& candidate : DiscoverCandidates(tree)) {
        if (candidate.kind == PortKind::Ftdi) {
            if (auto it = ftdiNodes.find(candidate.locationId); it != ftdiNodes.end())
                list.insert_or_assign(candidate, FtdiIdentity(it->second));
            continue;
        }
        PortHandle port = OpenPort(candidate);
        if (port.Kind() == PortKind::None)
            continue;
        if (auto info = ReadIdentity(port))
            list.insert_or_assign(candidate, *info);
        ClosePort(port);
    }
    return list;
}

} // namespace kvlib
