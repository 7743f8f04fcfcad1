/*
 * Lays out fake sysfs and device folders, runs adapter discovery over them, and checks which
 * adapters are found, in what order and with which strings. The first tests query DeviceTree
 * directly; the later ones go through the candidate and device lists built on it. Where an FTDI
 * chip has to be usable, it is both described in the fake tree and added to the fake function
 * table under the same location identifier. The chips' open counts then show that listing leaves
 * them closed. Tests of access rights and of ttys in use need real system help: a child process
 * under another user, and pseudo-terminals.
 */
#include "kvlib/linux/DeviceTree.h"
#include "kvlib/adapters/AdapterDiscovery.h"
#include "kvlib/link/PortHandle.h"
#include "kvlib/linux/FtdiLibrary.h"
#include "testkit/ftdi/FakeFtdi.h"
#include "testkit/sysfs/FakeSysfs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>

using namespace kvlib;
using testkit::FakeSysfs;

namespace {

testkit::NativeAdapterSpec Native(const std::string& usb, uint32_t hidraw, uint32_t tty,
                                  bool withTty = true) {
    testkit::NativeAdapterSpec spec;
    spec.usbName = usb;
    spec.hidraw = hidraw;
    // Differs from the hidraw number, so code that takes one for the other does not pass by luck.
    spec.hidInstance = hidraw + 1;
    spec.ttyAcm = tty;
    spec.withTty = withTty;
    spec.hidAsFifo = false;
    return spec;
}

testkit::FtdiDeviceSpec Ftdi(const std::string& usb, uint16_t product = 0x6001) {
    testkit::FtdiDeviceSpec spec;
    spec.usbName = usb;
    spec.product = product;
    return spec;
}

// The listed FTDI chips' location identifiers, in hexadecimal.
std::string ListedFtdiChips(const DeviceTree& tree) {
    std::string listed;
    // The list is ordered by candidate, so the identifiers come out ascending, for example "12
    // 13".
    for (const auto& [candidate, info] : BuildDeviceList(tree))
        if (candidate.kind == PortKind::Ftdi) {
            char id[16];
            std::snprintf(id, sizeof id, "%s%X", listed.empty() ? "" : " ", candidate.locationId);
            listed += id;
        }
    return listed;
}

// Runs look as an ordinary user, since root may open any file whatever its
// mode: under "nobody" in a child process when the tests run as root.
std::string AsOrdinaryUser(const FakeSysfs& sysfs, const std::function<std::string()>& look) {
    // An ordinary user needs no child process, so the look runs right here.
    if (geteuid() != 0)
        return look();
    int out[2];
    if (pipe(out) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        // The order matters. Opening the root folder to others and changing the group both need
        // root's rights, which setuid gives up, so setuid comes last. The chain stops at the first
        // failure.
        const bool changed =
            chmod(sysfs.Root().c_str(), 0755) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
        const std::string result = changed ? look() : "no change of user";
        // The look's result has to travel as text through the pipe: the child has its own copy of
        // memory, so nothing else it finds out reaches the parent.
        const ssize_t n = write(out[1], result.data(), result.size());
        // _exit skips the exit handlers and buffered output that the child inherited from the test
        // program. A short write becomes status 1, which the parent reports as "child failed".
        _exit(n == static_cast<ssize_t>(result.size()) ? 0 : 1);
    }
    // The parent must close its own writing end, or the read loop below would never see the end of
    // the data.
    close(out[1]);
    std::string result;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    // Waiting comes after reading, so a child with more output than the pipe holds cannot block
    // for good.
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? result : "child failed";
}

// A pseudo-terminal standing in for a USB serial port's tty.
class Terminal {
public:
    Terminal() : master_(posix_openpt(O_RDWR | O_NOCTTY)) {
        // The other side can be opened only after grantpt and unlockpt. If a step fails the path
        // stays empty, which the tests check before using it.
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
            path_ = ptsname(master_);
    }
    ~Terminal() {
        Close();
        if (master_ >= 0)
            close(master_);
    }
    const std::string& Path() const { return path_; }
    // A program opens the tty (through the device folder's node).
    bool Open(const std::string& node) {
        held_ = open(node.c_str(), O_RDWR | O_NOCTTY);
        return held_ >= 0;
    }
    void Close() {
        if (held_ >= 0)
            close(held_);
        // Lets Close run again, as it does in the destructor after a test has closed the tty,
        // without closing a descriptor number that may since belong to something else.
        held_ = -1;
    }

private:
    int master_;
    int held_ = -1;
    std::string path_;
};

} // namespace

TEST(DeviceTree, LocationIdsReadAsBusAndPortDigits) {
    struct Case {
        unsigned bus;
        std::vector<unsigned> ports;
        std::optional<uint32_t> id;
    };
    // The bus and then each port take one hexadecimal digit, so bus 1 with ports 1 and 2 reads
    // 0x112. Digits run from 1 to 15, and eight of them fill the 32 bits.
    const Case cases[] = {
        {1, {1, 2}, 0x112},
        {2, {3}, 0x23},
        {15, {15, 15}, 0xFFF},
        {1, {1, 2, 3, 4, 5, 6, 7}, 0x11234567},
        {1, {1, 2, 3, 4, 5, 6, 7, 8}, std::nullopt}, // nine digits
        {1, {16}, std::nullopt},                     // a port that is no single digit
        {16, {1}, std::nullopt},
        {0, {1}, std::nullopt},
        {1, {0}, std::nullopt},
        {1, {}, std::nullopt}, // the root hub itself
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeviceTree::FtdiLocationId(c.bus, c.ports), c.id)
            << c.bus << " with " << c.ports.size() << " ports";
}

TEST(DeviceTree, FindsNativeAdaptersWithATtyInHidrawOrder) {
    FakeSysfs sysfs;
    // Added with the higher number first, and chosen so that text order would differ: "hidraw10"
    // sorts before "hidraw2" as text, but the tree must return 2 before 10.
    sysfs.AddNativeAdapter(Native("1-3", 10, 1));
    sysfs.AddNativeAdapter(Native("1-4", 2, 0));
    sysfs.AddNativeAdapter(Native("1-5", 3, 2, false)); // no serial interface
    auto other = Native("1-6", 4, 3);
    other.vendor = 0x1234; // someone else's HID device
    sysfs.AddNativeAdapter(other);
    sysfs.AddFtdiDevice(Ftdi("1-1"));

    DeviceTree tree(sysfs.SysfsRoot(), sysfs.DevRoot());
    auto adapters = tree.NativeAdapters();
    ASSERT_EQ(adapters.size(), 2u);
    EXPECT_EQ(adapters[0].hidPath, sysfs.DevRoot() + "/hidraw2");
    EXPECT_EQ(adapters[0].portName, "ttyACM0");
    EXPECT_EQ(adapters[1].hidPath, sysfs.DevRoot() + "/hidraw10");
    EXPECT_EQ(adapters[1].portName, "ttyACM1");
    // A device root given with a trailing slash names the same nodes.
    auto again = DeviceTree(sysfs.SysfsRoot(), sysfs.DevRoot() + "/").NativeAdapters();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].hidPath, adapters[0].hidPath);
}

TEST(DeviceTree, SkipsHidDevicesNotBelowTheCompositeDevice) {
    FakeSysfs sysfs;
    sysfs.AddNativeAdapter(Native("1-4", 2, 0));
    // The right HID ids, but the USB device above says otherwise.
    sysfs.WriteFile("sys/devices/pci0000:00/0000:00:14.0/usb1/1-4/idProduct", "0102\n");
    EXPECT_TRUE(DeviceTree(sysfs.SysfsRoot(), sysfs.DevRoot()).NativeAdapters().empty());
}

TEST(DeviceTree, FindsFtdiChipsWithTheirUsbStrings) {
    FakeSysfs sysfs;
    auto kv = Ftdi("1-1.4");
    kv.description = "KVLink";
    kv.manufacturer = "Corvane Engineering";
    kv.serialNumber = "KV0ABCDEF";
    kv.devnum = 9;
    sysfs.AddFtdiDevice(kv);
    sysfs.AddFtdiDevice(Ftdi("2-3", 0x6015));
    sysfs.AddFtdiDevice(Ftdi("1-2", 0x1234)); // FTDI's vendor id, but no chip libftdi1 drives
    sysfs.AddFtdiDevice(Ftdi("1-16"));        // no location identifier for port 16
    sysfs.AddNativeAdapter(Native("1-5", 0, 0));

    auto devices = DeviceTree(sysfs.SysfsRoot(), sysfs.DevRoot()).FtdiDevices();
    ASSERT_EQ(devices.size(), 2u);
    // The order follows the location identifier and not the order of adding: 2-3 gives 0x23, which
    // is below the 0x114 of 1-1.4.
    EXPECT_EQ(devices[0].locationId, 0x23u);
    EXPECT_EQ(devices[0].bus, 2);
    EXPECT_EQ(devices[1].locationId, 0x114u);
    EXPECT_EQ(devices[1].bus, 1);
    EXPECT_EQ(devices[1].address, 9);
    EXPECT_EQ(devices[1].description, "KVLink");
    EXPECT_EQ(devices[1].manufacturer, "Corvane Engineering");
    EXPECT_EQ(devices[1].serialNumber, "KV0ABCDEF");
}

TEST(DeviceCandidate, OrdersFtdiFirstThenHidPathsByteWise) {
    const DeviceCandidate ftdiLow{PortKind::Ftdi, {}, {}, 0x12};
    const DeviceCandidate ftdiHigh{PortKind::Ftdi, {}, {}, 0x80000000u}; // unsigned, not negative
    // Unlike the tree's own numeric order, candidates compare paths as bytes, so hidraw10 comes
    // before hidraw2 because '1' is below '2'. Equal paths are decided by the port name.
    const DeviceCandidate hid10{PortKind::Native, "/dev/hidraw10", "ttyACM5", 0};
    const DeviceCandidate hid2a{PortKind::Native, "/dev/hidraw2", "ttyACM0", 0};
    const DeviceCandidate hid2b{PortKind::Native, "/dev/hidraw2", "ttyACM1", 0};
    const DeviceCandidate high{PortKind::Native, "/dev/hidraw\xE9", "ttyACM0", 0}; // bytes compare unsigned
    const DeviceCandidate ordered[] = {ftdiLow, ftdiHigh, hid10, hid2a, hid2b, high};
    for (std::size_t i = 0; i + 1 < std::size(ordered); ++i)
        EXPECT_LT(ordered[i], ordered[i + 1]) << i;
}

TEST(Discovery, FtdiChipsComeFirstAndAreIdentifiedWithoutOpening) {
    FakeSysfs sysfs;
    auto bare = Ftdi("1-2");
    bare.serialNumber = std::string(40, 'S');
    sysfs.AddFtdiDevice(bare);
    sysfs.AddNativeAdapter(Native("1-5", 0, 0));
    testkit::FakeFtdi ftdi;
    // 0x12 is the location of "1-2", bus 1 and port 1-digit 2, so this chip and the one in the
    // tree are the same device to the library.
    auto& chip = ftdi.Add(0x12);

    DeviceTree tree(sysfs.SysfsRoot(), sysfs.DevRoot());
    auto candidates = DiscoverCandidates(tree);
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0], (DeviceCandidate{PortKind::Ftdi, {}, {}, 0x12}));
    EXPECT_EQ(candidates[1].kind, PortKind::Native);

    // The native adapter's tty is no terminal here, so only the FTDI chip is identified.
    DeviceList list = BuildDeviceList(tree);
    // Checked first because at() throws when the candidate is not in the list.
    ASSERT_EQ(list.count(candidates[0]), 1u);
    const DeviceInfo& info = list.at(candidates[0]);
    EXPECT_EQ(info.description, "FT232R USB UART");
    EXPECT_EQ(info.manufacturer, "FTDI");
    // The 40 characters of the serial number are cut to 31, and the manufacturer id matches its
    // first two.
    EXPECT_EQ(info.serialNumber, std::string(31, 'S'));
    EXPECT_EQ(info.manufacturerId, "SS");
    EXPECT_EQ(chip.openCount, 0) << "identifying must not take the chip from its kernel driver";
}

TEST(Discovery, FtdiStringsAreNarrowedCharacterByCharacter) {
    // sysfs gives the chip's strings as UTF-8; the caller gets one 8-bit
    // character per unit, cut by characters, as from the chip's EEPROM.
    FakeSysfs sysfs;
    auto chip = Ftdi("1-2");
    chip.description = "Z\xC3\xA4hler";         // U+00E4
    chip.manufacturer = "Corvane \xE2\x82\xAC"; // U+20AC keeps its low byte
    chip.serialNumber.clear();
    // These 40 characters take 80 bytes. A cut made before the narrowing would count bytes and
    // keep about half as many characters as the 31 expected below.
    for (int i = 0; i < 40; ++i)
        chip.serialNumber += "\xC3\xA9"; // U+00E9, two bytes each
    sysfs.AddFtdiDevice(chip);
    testkit::FakeFtdi ftdi;
    ftdi.Add(0x12);

    DeviceList list = BuildDeviceList(DeviceTree(sysfs.SysfsRoot(), sysfs.DevRoot()));
    ASSERT_EQ(list.size(), 1u);
    const DeviceInfo& info = list.begin()->second;
    EXPECT_EQ(info.description, "Z\xE4hler");
    EXPECT_EQ(info.manufacturer, "Corvane \xAC");
    EXPECT_EQ(info.serialNumber, std::string(31, '\xE9'));
    EXPECT_EQ(info.manufacturerId, "\xE9\xE9");
}

TEST(Discovery, WithoutTheFtdiLibraryOnlyNativeAdaptersAreCandidates) {
    FakeSysfs sysfs;
    sysfs.AddFtdiDevice(Ftdi("1-2"));
    sysfs.AddNativeAdapter(Native("1-5", 0, 0));
    // The chip stays in the fake tree, so it is the lack of a function table that keeps it off the
    // list.
    FtdiLibrary::UseFunctions(nullptr);
    auto candidates = DiscoverCandidates(DeviceTree(sysfs.SysfsRoot(), sysfs.DevRoot()));
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0].kind, PortKind::Native);
}

TEST(Discovery, FtdiChipsWhoseUsbNodeTheUserCannotOpenAreLeftOut) {
    FakeSysfs sysfs;
    sysfs.AddFtdiDevice(Ftdi("1-2"));
    auto noAccess = Ftdi("1-3");
    // Device numbers name the USB nodes, so each chip needs its own for one node's mode or absence
    // not to affect the others.
    noAccess.devnum = 6;
    noAccess.usbNodeMode = 0; // no udev rule gave this user the chip
    sysfs.AddFtdiDevice(noAccess);
    auto noNode = Ftdi("1-4");
    noNode.devnum = 7;
    noNode.withUsbNode = false;
    sysfs.AddFtdiDevice(noNode);
    testkit::FakeFtdi ftdi;
    for (uint32_t id : {0x12u, 0x13u, 0x14u})
        ftdi.Add(id);
    const DeviceTree tree(sysfs.SysfsRoot(), sysfs.DevRoot());
    EXPECT_EQ(AsOrdinaryUser(sysfs, [&] { return ListedFtdiChips(tree); }), "12");
    for (uint32_t id : {0x12u, 0x13u, 0x14u})
        EXPECT_EQ(ftdi.Find(id)->openCount, 0);
}

TEST(Discovery, AnFtdiChipWhoseTtyAProgramHoldsIsNeitherListedNorOpened) {
    FakeSysfs sysfs;
    Terminal held, spare;
    ASSERT_FALSE(held.Path().empty());
    ASSERT_FALSE(spare.Path().empty());
    auto chip = Ftdi("1-2");
    chip.ttyUsb = 0;
    chip.ttyTarget = held.Path();
    sysfs.AddFtdiDevice(chip);
    auto other = Ftdi("1-3");
    other.devnum = 6;
    other.ttyUsb = 1;
    other.ttyTarget = spare.Path();
    sysfs.AddFtdiDevice(other);
    // OpenPort is given no tree, so it has to find the fake folders through the environment, which
    // this sets up.
    sysfs.Export();
    testkit::FakeFtdi ftdi;
    auto& heldChip = ftdi.Add(0x12);
    ftdi.Add(0x13);
    const DeviceTree tree(sysfs.SysfsRoot(), sysfs.DevRoot());
    // The baseline: both chips have a tty, and that alone must not hide them.
    EXPECT_EQ(ListedFtdiChips(tree), "12 13");

    ASSERT_TRUE(held.Open(sysfs.DevRoot() + "/ttyUSB0")); // a terminal program
    EXPECT_EQ(ListedFtdiChips(tree), "13");
    // A candidate may come from a list made before the program opened the tty, so opening has to
    // refuse it as well.
    PortHandle port = OpenPort({PortKind::Ftdi, {}, {}, 0x12});
    EXPECT_EQ(port.Kind(), PortKind::None);
    EXPECT_EQ(heldChip.openCount, 0) << "the serial driver must not be taken from under the program";

    held.Close();
    EXPECT_EQ(ListedFtdiChips(tree), "12 13");
    // The same candidate opens once the tty is free, so the earlier refusal is not remembered.
    port = OpenPort({PortKind::Ftdi, {}, {}, 0x12});
    EXPECT_EQ(port.Kind(), PortKind::Ftdi);
    ClosePort(port);
    // The environment belongs to the whole process, so the fake roots are removed before other
    // tests run.
    unsetenv("KVLINK_SYSFS_ROOT");
    unsetenv("KVLINK_DEV_ROOT");
}
