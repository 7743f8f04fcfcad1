#pragma once
// A fake sysfs tree and /dev folder under a temporary root, laid out as Linux
// lays out the adapter, for the library's real discovery and open code
// (pointed here through KVLINK_SYSFS_ROOT and KVLINK_DEV_ROOT).
//
//   sys/devices/pci0000:00/0000:00:14.0/usb1/<usb>/            idVendor idProduct serial
//     <usb>:1.0/0003:268B:0101.<n>/  uevent report_descriptor hidraw/hidraw<N>/uevent
//     <usb>:1.1/                     bInterfaceClass "02", tty/ttyACM<M>/uevent
//   sys/class/hidraw/hidraw<N>, sys/class/tty/ttyACM<M>   (relative symlinks)
//   sys/bus/usb/devices/<usb> -> the USB device directory (every USB device, FTDI chips too)
//     <usb>:1.0/ttyUSB<K>/tty/ttyUSB<K>/uevent   (an FTDI chip held by the kernel's serial driver)
//   dev/bus/usb/<bus>/<devnum>  a plain file standing for an FTDI chip's USB node
//   dev/hidraw<N> -> a FIFO (or a plain file) under nodes/
//   dev/ttyACM<M> -> the serial node given (a pseudo-terminal slave)
// The tree is removed when the builder is destroyed.

#include "testkit/files/TempFolder.h"

#include <cstdint>

#include <string>
#include <vector>

namespace testkit {

struct NativeAdapterSpec {
    std::string usbName = "1-1"; // USB device directory name
    uint32_t hidraw = 0;         // hidraw<N>
    uint32_t hidInstance = 1;    // the .<n> of the HID device directory
    uint32_t ttyAcm = 0;         // ttyACM<M>
    bool withTty = true;         // false: the composite device has no serial interface
    std::string ttyTarget;       // what dev/ttyACM<M> points to
    std::string serialNumber = "KV0001";
    uint16_t vendor = 0x268B;
    uint16_t product = 0x0101;
    std::vector<uint8_t> reportDescriptor; // empty: 62-byte input and output reports, ID 1
    bool hidAsFifo = true;                 // false: a plain file that collects the written reports
};

// An FTDI chip as the kernel shows it: a USB device with its descriptors'
// strings, found under sys/bus/usb/devices/<usbName>.
struct FtdiDeviceSpec {
    std::string usbName = "1-2"; // bus 1, port 2: location 0x12
    uint16_t vendor = 0x0403;
    uint16_t product = 0x6001;
    uint32_t devnum = 5;
    std::string description = "FT232R USB UART";
    std::string manufacturer = "FTDI";
    std::string serialNumber = "A1B2C3D4";
    // dev/bus/usb/<bus>/<devnum>, the node libusb opens (a plain file);
    // mode 0 gives an ordinary user no access.
    bool withUsbNode = true;
    unsigned usbNodeMode = 0666;
    // The kernel's serial driver holding the chip: <usb>:1.0/ttyUSB<N> and
    // dev/ttyUSB<N> pointing at ttyTarget. -1: no serial driver bound.
    int ttyUsb = -1;
    std::string ttyTarget;
};

struct NativeAdapterNodes {
    std::string hidPath;    // dev/hidraw<N>
    std::string portName;   // "ttyACM<M>"
    std::string hidBacking; // the FIFO or file behind dev/hidraw<N>
};

class FakeSysfs {
public:
    // Creates an empty tree in a fresh temporary folder.
    FakeSysfs();
    ~FakeSysfs();
    FakeSysfs(const FakeSysfs&) = delete;
    FakeSysfs& operator=(const FakeSysfs&) = delete;

    const std::string& Root() const { return root_; }
    std::string SysfsRoot() const { return root_ + "/sys"; }
    std::string DevRoot() const { return root_ + "/dev"; }
    // Sets KVLINK_SYSFS_ROOT and KVLINK_DEV_ROOT for this process.
    void Export() const;

    NativeAdapterNodes AddNativeAdapter(const NativeAdapterSpec& spec);
    void AddFtdiDevice(const FtdiDeviceSpec& spec);

    // A descriptor with one input and one output report of the given data
    // lengths under report ID 1 (host lengths: data + 1).
    static std::vector<uint8_t> ReportDescriptor(uint8_t inputBytes, uint8_t outputBytes);
    // (Re)points dev/<name> at an absolute target, such as a pty slave.
    void SetDevNode(const std::string& name, const std::string& target) const;
    // Writes a text or binary file, creating its folders.
    void WriteFile(const std::string& relative, const std::string& content) const;
    // A relative symlink at `relative` pointing at `targetRelative` (both under the root).
    void Link(const std::string& relative, const std::string& targetRelative) const;

private:
    TempFolder folder_;
    std::string root_;
};

} // namespace testkit
