/*
 * Finds link adapters by reading sysfs, without opening a device. Native adapters are found from
 * the hidraw class: each node is resolved to its real folder, its HID identity is checked, and a
 * walk up to the composite USB device leads back down to the tty. FTDI adapters are found from the
 * USB device list by vendor and product, and get a location id computed from their bus and port
 * path. Entries that lack a needed part are skipped, so one odd device does not end the scan.
 */
#include "kvlib/linux/DeviceTree.h"

#include "kvlib/linux/DeviceRoots.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace kvlib {
namespace {

// Ids compared as text must be in lower case here, since only the sysfs side is passed through
// Lower.
constexpr const char* kNativeVendor = "268b";
constexpr const char* kNativeProduct = "0101";
constexpr const char* kFtdiVendor = "0403";
// The product ids libftdi1 lists by default: FT232/FT245 (incl. FT232R),
// FT2232, FT4232, FT232H, FT230X.
constexpr const char* kFtdiProducts[] = {"6001", "6010", "6011", "6014", "6015"};
// A sysfs attribute is at most a page; identity strings far less.
constexpr std::size_t kMaxAttribute = 4096;
// Bounds the upward walk, as real trees are a handful of levels deep.
constexpr int kMaxWalkDepth = 16;

// No value means that the file could not be opened; an empty file gives an empty string. Trailing
// line ends are removed because sysfs ends its values with one.
std::optional<std::string> ReadAttribute(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text(kMaxAttribute, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A short read is normal here, so the length comes from gcount and not from the stream state.
    text.resize(static_cast<std::size_t>(in.gcount()));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Splits KEY=VALUE lines at the first '=', skips lines without one and lets a later duplicate win.
// An unreadable file gives an empty map, so a lookup with [] then yields an empty string.
std::map<std::string, std::string> ReadUevent(const fs::path& file) {
    std::map<std::string, std::string> values;
    auto text = ReadAttribute(file);
    if (!text)
        return values;
    std::size_t start = 0;
    while (start < text->size()) {
        std::size_t end = text->find('\n', start);
        if (end == std::string::npos)
            end = text->size();
        std::string line = text->substr(start, end - start);
        if (auto eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
        start = end + 1;
    }
    return values;
}

bool ParseUnsigned(std::string_view text, unsigned& value, int base = 10) {
    if (text.empty())
        return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be used up: "12a" fails, and so does a number too large for the type.
    return ec == std::errc() && end == text.data() + text.size();
}

// "hidraw3", "ttyACM0": a fixed prefix and a decimal number, nothing else, so
// a name from sysfs can never step out of the device folder.
bool IsNodeName(const std::string& name, std::string_view prefix) {
    // The name must be longer than the prefix, so a plain "hidraw" without a number is refused.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    unsigned n = 0;
    return ParseUnsigned(std::string_view(name).substr(prefix.size()), n);
}

bool IsTtyName(const std::string& name) {
    return IsNodeName(name, "ttyACM") || IsNodeName(name, "ttyUSB");
}

// Sorts names like "hidraw10" after "hidraw9", as the kernel numbers them.
bool NumericOrder(const std::string& a, const std::string& b) {
    // A shorter name has the smaller number as long as the prefix is the same and there are no
    // leading zeros.
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

// The error_code overloads keep a missing or vanishing folder from throwing; the names read so far
// are returned. Sorting is needed because directory iteration has no defined order.
std::vector<std::string> SortedEntries(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end(), NumericOrder);
    return names;
}

// The interface folders of a USB device ("1-1:1.0" below "1-1").
std::vector<std::string> InterfacesOf(const fs::path& usbDevice) {
    std::vector<std::string> interfaces = SortedEntries(usbDevice);
    // The colon matters: "1-1:" matches the device's own interfaces but not a device plugged in
    // below it, such as "1-1.2".
    const std::string prefix = usbDevice.filename().string() + ":";
    std::erase_if(interfaces,
                  [&](const std::string& name) { return name.compare(0, prefix.size(), prefix) != 0; });
    return interfaces;
}

// A null product accepts any product id, though the idProduct file must still be readable.
bool IsUsbDevice(const fs::path& dir, const char* vendor, const char* product) {
    auto v = ReadAttribute(dir / "idVendor");
    auto p = ReadAttribute(dir / "idProduct");
    return v && p && Lower(*v) == vendor && (product == nullptr || Lower(*p) == product);
}

// "1-1.2" -> bus 1, ports {1, 2}; root hubs ("usb1") and interfaces ("1-1:1.0") do not parse.
bool ParseUsbName(const std::string& name, unsigned& bus, std::vector<unsigned>& ports) {
    auto dash = name.find('-');
    if (dash == std::string::npos || !ParseUnsigned(std::string_view(name).substr(0, dash), bus))
        return false;
    ports.clear();
    std::string_view rest = std::string_view(name).substr(dash + 1);
    while (true) {
        auto dot = rest.find('.');
        unsigned port = 0;
        // Without a dot, substr takes the whole rest. For "1-1:1.0" the first piece is "1:1",
        // which is not a pure number, so interfaces drop out here. After a failure, bus and ports
        // may hold partial results.
        if (!ParseUnsigned(rest.substr(0, dot), port))
            return false;
        ports.push_back(port);
        if (dot == std::string_view::npos)
            return true;
        rest = rest.substr(dot + 1);
    }
}

} // namespace

DeviceTree::DeviceTree(fs::path sysfsRoot, fs::path devRoot)
    : sysfsRoot_(std::move(sysfsRoot)), devRoot_(std::move(devRoot)) {}

DeviceTree DeviceTree::FromEnvironment() {
    return DeviceTree(kvlib::SysfsRoot(), kvlib::DevRoot());
}

// Packs the path into four bits per step, bus first: bus 1 with ports {1, 2} gives 0x112. Bus and
// seven ports fill 32 bits exactly, hence the limits of 7 steps and 15 per step. As no step may be
// 0, two different paths cannot share an id.
std::optional<uint32_t> DeviceTree::FtdiLocationId(unsigned bus, const std::vector<unsigned>& ports) {
    if (ports.empty() || ports.size() > 7 || bus < 1 || bus > 15)
        return std::nullopt;
    uint32_t id = bus;
    for (unsigned port : ports) {
        if (port < 1 || port > 15)
            return std::nullopt;
        id = (id << 4) | port;
    }
    return id;
}

std::optional<fs::path> DeviceTree::CompositeDeviceOf(const fs::path& hidDevice) const {
    // The HID device hangs below a USB interface of the composite device; any
    // other kind of parent means this HID device belongs to something else.
    fs::path node = hidDevice.parent_path();
    // has_relative_path turns false at the file-system root, where parent_path would return the
    // same folder again.
    for (int depth = 0; depth < kMaxWalkDepth && node.has_relative_path(); ++depth) {
        // The first USB device on the way up decides; the walk does not go on to a hub above it.
        if (fs::exists(node / "idVendor"))
            return IsUsbDevice(node, kNativeVendor, kNativeProduct) ? std::optional(node) : std::nullopt;
        if (!fs::exists(node / "bInterfaceClass"))
            return std::nullopt;
        node = node.parent_path();
    }
    return std::nullopt;
}

// Returns a bare node name, unlike SerialTtysOf, which returns full paths.
std::optional<std::string> DeviceTree::TtyOf(const fs::path& usbDevice) const {
    // Every interface of the composite device is looked at; the last tty found wins.
    std::optional<std::string> port;
    for (const auto& child : InterfacesOf(usbDevice)) {
        for (const auto& tty : SortedEntries(usbDevice / child / "tty")) {
            auto devName = ReadUevent(usbDevice / child / "tty" / tty / "uevent")["DEVNAME"];
            // The kernel's DEVNAME is preferred, with the folder name as fallback; either must
            // pass IsTtyName before it is used.
            std::string name = devName.empty() ? tty : devName;
            if (IsTtyName(name))
                port = name;
        }
    }
    return port;
}

std::vector<std::string> DeviceTree::SerialTtysOf(const fs::path& usbDevice) const {
    // A USB serial driver adds a ttyUSB<N> port below each interface it serves.
    std::vector<std::string> nodes;
    for (const auto& child : InterfacesOf(usbDevice)) {
        // These port folders lie directly in the interface folder, not in the "tty" folder that
        // TtyOf searches.
        for (const auto& port : SortedEntries(usbDevice / child))
            if (IsNodeName(port, "ttyUSB"))
                nodes.push_back((devRoot_ / port).string());
    }
    return nodes;
}

std::vector<NativeAdapterNode> DeviceTree::NativeAdapters() const {
    std::vector<NativeAdapterNode> adapters;
    const fs::path classDir = sysfsRoot_ / "class" / "hidraw";
    for (const auto& entry : SortedEntries(classDir)) {
        if (!IsNodeName(entry, "hidraw"))
            continue;
        std::error_code ec;
        // Class entries are links, so the real path is needed before going up through parents. An
        // entry that vanished since the listing sets ec and is skipped.
        fs::path node = fs::canonical(classDir / entry, ec); // .../<hid device>/hidraw/hidrawN
        if (ec)
            continue;
        // Two steps up: from hidrawN to the hidraw folder, then to the HID device.
        fs::path hidDevice = node.parent_path().parent_path();
        if (!IsNativeHid(hidDevice))
            continue;
        auto composite = CompositeDeviceOf(hidDevice);
        if (!composite)
            continue;
        // An adapter without a tty is left out, as its data could not be carried.
        auto port = TtyOf(*composite);
        if (!port)
            continue;
        adapters.push_back({(devRoot_ / entry).string(), *port});
    }
    return adapters;
}

bool DeviceTree::IsNativeHid(const fs::path& hidDevice) const {
    // HID_ID=0003:0000268B:00000101 (bus, vendor, product)
    auto uevent = ReadUevent(hidDevice / "uevent");
    // A missing HID_ID gives an empty string, in which no colon is found, so the result is false.
    const std::string& id = uevent["HID_ID"];
    auto first = id.find(':');
    // Passing npos on avoids a second search that would start at npos + 1, which wraps to 0.
    auto second = first == std::string::npos ? first : id.find(':', first + 1);
    unsigned vendor = 0, product = 0;
    // Both fields are compared as hexadecimal numbers, so leading zeros and letter case do not
    // matter. The bus field is not examined.
    return second != std::string::npos &&
           ParseUnsigned(std::string_view(id).substr(first + 1, second - first - 1), vendor, 16) &&
           ParseUnsigned(std::string_view(id).substr(second + 1), product, 16) && vendor == 0x268B &&
           product == 0x0101;
}

std::vector<FtdiUsbNode> DeviceTree::FtdiDevices() const {
    std::vector<FtdiUsbNode> devices;
    const fs::path busDir = sysfsRoot_ / "bus" / "usb" / "devices";
    for (const auto& name : SortedEntries(busDir)) {
        unsigned bus = 0;
        std::vector<unsigned> ports;
        // Leaves just real devices; root hubs and interfaces are listed in the same folder.
        if (!ParseUsbName(name, bus, ports))
            continue;
        const fs::path dir = busDir / name;
        if (!IsUsbDevice(dir, kFtdiVendor, nullptr))
            continue;
        auto product = ReadAttribute(dir / "idProduct");
        if (std::none_of(std::begin(kFtdiProducts), std::end(kFtdiProducts),
                         [&](const char* p) { return Lower(*product) == p; }))
            continue;
        auto location = FtdiLocationId(bus, ports);
        unsigned address = 0;
        // A missing devnum becomes "", which does not parse, so the device is skipped. The limit
        // of 255 keeps the cast to uint8_t below from cutting the address.
        if (!location || !ParseUnsigned(ReadAttribute(dir / "devnum").value_or(""), address) || address > 255)
            continue;
        FtdiUsbNode node;
        node.locationId = *location;
        node.bus = static_cast<uint8_t>(bus);
        node.address = static_cast<uint8_t>(address);
        // Missing identity strings are left empty and do not exclude the device.
        node.description = ReadAttribute(dir / "product").value_or("");
        node.manufacturer = ReadAttribute(dir / "manufacturer").value_or("");
        node.serialNumber = ReadAttribute(dir / "serial").value_or("");
        char usbNode[16];
        // Bus 1 and address 5 give "001/005". The checks above hold both numbers to three digits,
        // so the text fits the buffer.
        std::snprintf(usbNode, sizeof usbNode, "%03u/%03u", bus, address);
        node.usbNode = (devRoot_ / "bus" / "usb" / usbNode).string();
        node.ttyNodes = SerialTtysOf(dir);
        devices.push_back(std::move(node));
    }
    // Name order is not location order: "2-1" is listed before the longer "1-10", but their ids
    // are 0x21 and 0x1A.
    std::sort(devices.begin(), devices.end(),
              [](const FtdiUsbNode& a, const FtdiUsbNode& b) { return a.locationId < b.locationId; });
    return devices;
}

// Scans again at each call, so address and node paths are current even if the adapter was plugged
// in again at the same port.
std::optional<FtdiUsbNode> DeviceTree::FindFtdi(uint32_t locationId) const {
    for (auto& node : FtdiDevices())
        if (node.locationId == locationId)
            return node;
    return std::nullopt;
}

} // namespace kvlib
