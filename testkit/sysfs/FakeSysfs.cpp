/*
 * Builds a folder tree that mimics the parts of Linux's sysfs and /dev where USB adapters appear.
 * AddNativeAdapter and AddFtdiDevice write a device's attribute files under one USB bus folder,
 * then add the bus and class symlinks through which a scan reaches them. Serial and hidraw nodes
 * are symlinks in dev, leading to a backing file or FIFO in nodes or to a target the caller names.
 * Export points the process's environment at the tree.
 */
#include "testkit/sysfs/FakeSysfs.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

namespace testkit {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsbBus = "sys/devices/pci0000:00/0000:00:14.0/usb1";

// Pads with zeros to at least width digits: 0x1A gives 001A at width 4 and 0000001A at width 8.
std::string Hex4(uint32_t v, int width) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", width, v);
    return text;
}

std::string HexLower(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%04x", v);
    return text;
}

} // namespace

// root_ takes its path from folder_, so the class has to declare folder_ first. The class folders
// are made at once, so a scan with no device added finds them empty rather than missing.
FakeSysfs::FakeSysfs() : folder_("kvlink-sysfs"), root_(folder_.Path()) {
    fs::create_directories(root_ + "/sys/class/hidraw");
    fs::create_directories(root_ + "/sys/class/tty");
    fs::create_directories(root_ + "/dev");
    fs::create_directories(root_ + "/nodes");
}

FakeSysfs::~FakeSysfs() = default;

// Replaces values already set, for the whole process. Call it before other threads start, since
// setenv may not run beside a getenv elsewhere.
void FakeSysfs::Export() const {
    ::setenv("KVLINK_SYSFS_ROOT", SysfsRoot().c_str(), 1);
    ::setenv("KVLINK_DEV_ROOT", DevRoot().c_str(), 1);
}

// The path must not start with a slash: joining an absolute path would drop root_ and write
// outside the tree.
void FakeSysfs::WriteFile(const std::string& relative, const std::string& content) const {
    fs::path path = fs::path(root_) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

void FakeSysfs::Link(const std::string& relative, const std::string& targetRelative) const {
    fs::path at = fs::path(root_) / relative;
    fs::create_directories(at.parent_path());
    // create_symlink fails on an existing name, so an old link goes first; remove takes the link,
    // not what it points to.
    fs::remove(at);
    // The link's text is relative to its own folder, as in real sysfs: sys/class/tty/x to
    // sys/devices/y becomes ../../devices/y.
    fs::create_symlink(fs::relative(fs::path(root_) / targetRelative, at.parent_path()), at);
}

// Unlike Link, this keeps the target as given, so it can be an absolute path outside the tree,
// such as a pseudo-terminal's. Calling it again repoints the node.
void FakeSysfs::SetDevNode(const std::string& name, const std::string& target) const {
    fs::path dev = fs::path(DevRoot()) / name;
    fs::remove(dev);
    fs::create_symlink(target, dev);
}

// The report ID, limits and report size stay in force after the input item, so the output item
// sets only its own count. With 62 data bytes, a report on the node is 63 bytes long, the ID
// first.
std::vector<uint8_t> FakeSysfs::ReportDescriptor(uint8_t inputBytes, uint8_t outputBytes) {
    return {
        0x06, 0x00,        0xFF, // usage page (vendor defined)
        0x09, 0x01,              // usage
        0xA1, 0x01,              // collection (application)
        0x85, 0x01,              //   report ID 1
        0x15, 0x00,              //   logical minimum 0
        0x26, 0xFF,        0x00, //   logical maximum 255
        0x75, 0x08,              //   report size 8
        0x95, inputBytes,        //   report count
        0x09, 0x01,              //   usage
        0x81, 0x02,              //   input (data, variable, absolute)
        0x95, outputBytes,       //  report count
        0x09, 0x01,              //   usage
        0x91, 0x02,              //   output (data, variable, absolute)
        0xC0,                    // end collection
    };
}

// Adapters in one tree need different usbName and hidraw values, and different ttyAcm values when
// they have a terminal; otherwise the later one overwrites files or links of the earlier.
NativeAdapterNodes FakeSysfs::AddNativeAdapter(const NativeAdapterSpec& spec) {
    const std::string usb = std::string(kUsbBus) + "/" + spec.usbName;
    WriteFile(usb + "/idVendor", HexLower(spec.vendor) + "\n");
    WriteFile(usb + "/idProduct", HexLower(spec.product) + "\n");
    WriteFile(usb + "/serial", spec.serialNumber + "\n");
    WriteFile(usb + "/" + spec.usbName + ":1.0/bInterfaceClass", "03\n");
    Link("sys/bus/usb/devices/" + spec.usbName, usb);

    const std::string hidName = "hidraw" + std::to_string(spec.hidraw);
    // The kernel's form is bus:vendor:product.instance: vendor 0x1234, product 0xAB and instance 2
    // give 0003:1234:00AB.0002.
    const std::string hidDevice = usb + "/" + spec.usbName + ":1.0/0003:" + Hex4(spec.vendor, 4) + ":" +
                                  Hex4(spec.product, 4) + "." + Hex4(spec.hidInstance, 4);
    WriteFile(hidDevice + "/uevent",
              "DRIVER=hid-generic\nHID_ID=0003:" + Hex4(spec.vendor, 8) + ":" + Hex4(spec.product, 8) +
                  "\nHID_NAME=Corvane Engineering KVLink\n" + "HID_PHYS=usb-0000:00:14.0-" + spec.usbName +
                  "/input0\nHID_UNIQ=" + spec.serialNumber + "\nMODALIAS=hid:b0003g0001v0000" +
                  Hex4(spec.vendor, 4) + "p0000" + Hex4(spec.product, 4) + "\n");
    auto descriptor = spec.reportDescriptor.empty() ? ReportDescriptor(62, 62) : spec.reportDescriptor;
    // Built from iterators because the descriptor holds zero bytes, at which a C string would end.
    WriteFile(hidDevice + "/report_descriptor", std::string(descriptor.begin(), descriptor.end()));
    WriteFile(hidDevice + "/hidraw/" + hidName + "/uevent",
              "MAJOR=240\nMINOR=" + std::to_string(spec.hidraw) + "\nDEVNAME=" + hidName + "\n");
    Link("sys/class/hidraw/" + hidName, hidDevice + "/hidraw/" + hidName);
    // Leads from the hidraw entry back to the HID device, so a reader that starts in
    // sys/class/hidraw can find uevent and report_descriptor.
    Link(hidDevice + "/hidraw/" + hidName + "/device", hidDevice);

    NativeAdapterNodes nodes;
    nodes.hidBacking = root_ + "/nodes/" + hidName;
    // mkfifo fails when the name is taken, so a node left by an earlier call is removed first.
    fs::remove(nodes.hidBacking);
    if (spec.hidAsFifo) {
        if (::mkfifo(nodes.hidBacking.c_str(), 0600) != 0)
            throw std::runtime_error("cannot create a FIFO");
    } else {
        WriteFile("nodes/" + hidName, "");
    }
    nodes.hidPath = DevRoot() + "/" + hidName;
    Link("dev/" + hidName, "nodes/" + hidName);

    if (spec.withTty) {
        const std::string ttyName = "ttyACM" + std::to_string(spec.ttyAcm);
        // The terminal hangs under the control interface (class 02), as the kernel's ACM driver
        // places it; interface 1.2 is the data one (class 0a).
        const std::string cdc = usb + "/" + spec.usbName + ":1.1";
        WriteFile(cdc + "/bInterfaceClass", "02\n");
        WriteFile(usb + "/" + spec.usbName + ":1.2/bInterfaceClass", "0a\n");
        WriteFile(cdc + "/tty/" + ttyName + "/uevent",
                  "MAJOR=166\nMINOR=" + std::to_string(spec.ttyAcm) + "\nDEVNAME=" + ttyName + "\n");
        Link("sys/class/tty/" + ttyName, cdc + "/tty/" + ttyName);
        // Without a target the port is listed in sys/class/tty and named in the result, but this
        // call makes no node for it in dev.
        if (!spec.ttyTarget.empty())
            SetDevNode(ttyName, spec.ttyTarget);
        nodes.portName = ttyName;
    }
    return nodes;
}

void FakeSysfs::AddFtdiDevice(const FtdiDeviceSpec& spec) {
    const std::string usb = std::string(kUsbBus) + "/" + spec.usbName;
    WriteFile(usb + "/idVendor", HexLower(spec.vendor) + "\n");
    WriteFile(usb + "/idProduct", HexLower(spec.product) + "\n");
    // The bus number is the part before the dash: 3-1.2 gives 3.
    WriteFile(usb + "/busnum", spec.usbName.substr(0, spec.usbName.find('-')) + "\n");
    WriteFile(usb + "/devnum", std::to_string(spec.devnum) + "\n");
    WriteFile(usb + "/product", spec.description + "\n");
    WriteFile(usb + "/manufacturer", spec.manufacturer + "\n");
    WriteFile(usb + "/serial", spec.serialNumber + "\n");
    const std::string interface = usb + "/" + spec.usbName + ":1.0";
    WriteFile(interface + "/bInterfaceClass", "ff\n");
    Link("sys/bus/usb/devices/" + spec.usbName, usb);
    if (spec.withUsbNode) {
        char node[32];
        // Bus 1 and devnum 7 give dev/bus/usb/001/007. stoul throws when usbName does not begin
        // with a number.
        std::snprintf(node, sizeof node, "dev/bus/usb/%03u/%03u",
                      static_cast<unsigned>(std::stoul(spec.usbName.substr(0, spec.usbName.find('-')))),
                      spec.devnum);
        WriteFile(node, "");
        // Set after creation, because the umask limits a new file's mode but not a later change of
        // permissions.
        fs::permissions(fs::path(root_) / node, static_cast<fs::perms>(spec.usbNodeMode));
    }
    // A negative ttyUsb means a device without a serial port.
    if (spec.ttyUsb >= 0) {
        const std::string ttyName = "ttyUSB" + std::to_string(spec.ttyUsb);
        // USB serial drivers have a port folder of their own above tty, so the name occurs twice
        // in the path, unlike for ttyACM.
        WriteFile(interface + "/" + ttyName + "/tty/" + ttyName + "/uevent",
                  "MAJOR=188\nMINOR=" + std::to_string(spec.ttyUsb) + "\nDEVNAME=" + ttyName + "\n");
        Link("sys/class/tty/" + ttyName, interface + "/" + ttyName + "/tty/" + ttyName);
        if (!spec.ttyTarget.empty())
            SetDevNode(ttyName, spec.ttyTarget);
    }
}

} // namespace testkit
