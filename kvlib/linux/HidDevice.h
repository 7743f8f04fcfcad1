#pragma once
// The adapter's HID interface on hidraw. The node is opened for writing
// output reports; vendor, product, serial number and report lengths come from
// the node's HID device in sysfs (under SysfsRoot()), found through
// class/hidraw/<node name>.

#include "kvlib/linux/HidReportLengths.h"

#include <cstdint>
#include <string>

namespace kvlib {

class HidDevice {
public:
    HidDevice() = default;
    ~HidDevice();
    HidDevice(const HidDevice&) = delete;
    HidDevice& operator=(const HidDevice&) = delete;

    // Opens a node named hidraw<N> and reads its attributes; false when the
    // node or its sysfs entry is missing or unreadable.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    uint16_t VendorId() const { return vendor_; }
    uint16_t ProductId() const { return product_; }
    const HidReportLengths& ReportLengths() const { return lengths_; }
    // HID_UNIQ of the device: the USB serial number.
    const std::string& SerialNumber() const { return serial_; }

    // Writes one output report (report ID first); true when all of it went.
    bool WriteReport(const uint8_t* report, uint32_t length);

private:
    bool ReadAttributes(const std::string& nodeName);

    int fd_ = -1;
    uint16_t vendor_ = 0;
    uint16_t product_ = 0;
    HidReportLengths lengths_;
    std::string serial_;
};

} // namespace kvlib
