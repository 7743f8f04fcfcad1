/*
 * Opens a hidraw node for reports after collecting its identity from sysfs. Open drops any earlier
 * node, checks the node's name, lets ReadAttributes fill the IDs, serial number and report
 * lengths, and opens the node last, so a failure at any step leaves the device closed.
 */
#include "kvlib/linux/HidDevice.h"

#include "kvlib/linux/DeviceRoots.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <unistd.h>

namespace kvlib {
namespace {

namespace fs = std::filesystem;

// Descriptors are at most 4 KiB on Linux; anything larger is not a real node.
constexpr std::streamsize kMaxDescriptor = 4096;

bool ReadSmallFile(const fs::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // The buffer starts at the full limit and is then cut to what was read; reaching the end of a
    // shorter file is the normal case, not an error.
    text.assign(kMaxDescriptor, '\0');
    in.read(text.data(), kMaxDescriptor);
    text.resize(static_cast<size_t>(in.gcount()));
    return true;
}

} // namespace

HidDevice::~HidDevice() {
    Close();
}

bool HidDevice::Open(const std::string& path) {
    Close();
    std::string name = fs::path(path).filename().string();
    // The whole name must match: hidraw12 passes, while hidraw or hidraw1x is refused before sysfs
    // is touched.
    if (!std::regex_match(name, std::regex("hidraw[0-9]+")) || !ReadAttributes(name))
        return false;
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    return fd_ >= 0;
}

void HidDevice::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool HidDevice::ReadAttributes(const std::string& nodeName) {
    std::error_code ec;
    // class/hidraw/hidrawN resolves to <hid device>/hidraw/hidrawN.
    fs::path node = fs::canonical(fs::path(SysfsRoot()) / "class" / "hidraw" / nodeName, ec);
    if (ec)
        return false;
    // Two steps up: from .../hidraw/hidraw3 to the HID device that holds uevent and
    // report_descriptor.
    fs::path device = node.parent_path().parent_path();
    std::string uevent, descriptor;
    if (!ReadSmallFile(device / "uevent", uevent) || !ReadSmallFile(device / "report_descriptor", descriptor))
        return false;
    std::smatch m;
    if (!std::regex_search(uevent, m,
                           std::regex("HID_ID=[0-9A-Fa-f]+:([0-9A-Fa-f]{1,8}):([0-9A-Fa-f]{1,8})")))
        return false;
    // The IDs are padded hex, so 00000403 becomes 0x0403; the cast keeps the low 16 bits.
    vendor_ = static_cast<uint16_t>(std::stoul(m[1], nullptr, 16));
    product_ = static_cast<uint16_t>(std::stoul(m[2], nullptr, 16));
    // Cleared first, so a device without HID_UNIQ does not keep the serial number of the one
    // opened before.
    serial_.clear();
    if (std::regex_search(uevent, m, std::regex("(^|\n)HID_UNIQ=([^\n]*)")))
        serial_ = m[2];
    return ParseHidReportLengths(std::vector<uint8_t>(descriptor.begin(), descriptor.end()), lengths_);
}

bool HidDevice::WriteReport(const uint8_t* report, uint32_t length) {
    if (fd_ < 0)
        return false;
    ssize_t n;
    do {
        n = ::write(fd_, report, length);
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(length);
}

} // namespace kvlib
