#include "kvlib/linux/HidDevice.h"

#include "kvlib/linux/DeviceTree.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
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
    if (!ReadAttributes(path))
        return false;
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    return fd_ >= 0;
}

void HidDevice::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool HidDevice::ReadAttributes(const std::string& path) {
    DeviceTree tree = DeviceTree::FromEnvironment();
    auto info = tree.HidNode(path);
    if (!info)
        return false;
    vendor_ = info->vendorId;
    product_ = info->productId;
    serial_ = info->serialNumber;
    // class/hidraw/hidrawN resolves to <hid device>/hidraw/hidrawN.
    std::error_code ec;
    fs::path name = fs::path(path).filename();
    fs::path node = fs::canonical(tree.SysfsRoot() / "class" / "hidraw" / name, ec);
    std::string descriptor;
    if (ec || !ReadSmallFile(node.parent_path().parent_path() / "report_descriptor", descriptor))
        return false;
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
