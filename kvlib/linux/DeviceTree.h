#pragma once
// The adapters as sysfs shows them. A native adapter is found from its hidraw
// node: up through the HID device and the USB interface to the composite USB
// device 268b:0101, then across to the tty of one of its interfaces. FTDI
// chips are USB devices of vendor 0403; their location identifier comes from
// the bus number and port path of their device directory, and their identity
// strings come from the same directory, so nothing has to be opened (opening
// would detach the kernel's serial driver from someone else's cable).
//
// The sysfs root is $KVLINK_SYSFS_ROOT (default /sys) and the device nodes
// live under $KVLINK_DEV_ROOT (default /dev).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kvlib {

struct NativeAdapterNode {
    std::string hidPath;  // <dev>/hidrawN
    std::string portName; // ttyACMN, a node under the device root
};

struct FtdiUsbNode {
    uint32_t locationId = 0;
    uint8_t bus = 0;
    uint8_t address = 0;
    std::string description; // the USB product string
    std::string manufacturer;
    std::string serialNumber;
    std::string usbNode;               // <dev>/bus/usb/BBB/DDD, the node libusb opens
    std::vector<std::string> ttyNodes; // <dev>/ttyUSBN while the kernel's serial driver holds the chip
};

class DeviceTree {
public:
    DeviceTree(std::filesystem::path sysfsRoot, std::filesystem::path devRoot);
    static DeviceTree FromEnvironment();

    // Native adapters with both a hidraw node and a tty, in hidraw order.
    std::vector<NativeAdapterNode> NativeAdapters() const;
    // FTDI chips with a representable location identifier, in location order.
    std::vector<FtdiUsbNode> FtdiDevices() const;
    std::optional<FtdiUsbNode> FindFtdi(uint32_t locationId) const;

    // Bus and port path as hexadecimal digits, the way FTDI location
    // identifiers read: bus 1, ports 1.2 -> 0x112. Every number must be a
    // single non-zero digit and the whole at most eight digits.
    static std::optional<uint32_t> FtdiLocationId(unsigned bus, const std::vector<unsigned>& ports);

    const std::filesystem::path& SysfsRoot() const { return sysfsRoot_; }
    const std::filesystem::path& DevRoot() const { return devRoot_; }

private:
    bool IsNativeHid(const std::filesystem::path& hidDevice) const;
    std::optional<std::filesystem::path> CompositeDeviceOf(const std::filesystem::path& hidDevice) const;
    std::optional<std::string> TtyOf(const std::filesystem::path& usbDevice) const;
    std::vector<std::string> SerialTtysOf(const std::filesystem::path& usbDevice) const;

    std::filesystem::path sysfsRoot_;
    std::filesystem::path devRoot_;
};

} // namespace kvlib
