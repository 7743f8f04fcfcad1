// The device exports of the real libKVLib.so, loaded as the main program
// loads it, against the fake sysfs tree and simulated products on ptys.

#include "testkit/sim/SimulatedAdapter.h"
#include "testkit/sysfs/FakeSysfs.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using OleStr = char16_t*;

// Entry points looked up by name at run time. dlsym knows nothing of types, so these signatures
// must be kept equal to the exported ones by hand; a mismatch would compile and then fail in the
// call. Success or yes is mostly -1 and failure 0, while ReceivedHello gives 1 once a hello has
// been answered.
struct Library {
    void (*EnumerateDevices)();
    int32_t (*GetDeviceCount)();
    void (*GetDeviceInfo)(int32_t, OleStr*, OleStr*, OleStr*, OleStr*);
    int32_t (*OpenDevice)(int32_t);
    void (*CloseDevice)();
    int32_t (*GetDeviceState2)();
    int32_t (*CheckForDriver)();
    int32_t (*ProgramDevice)(const char*, const char*, const char*, const char*);
    int32_t (*SendHello)(int32_t);
    int32_t (*ReceivedHello)();
    int32_t (*ReceivePacket)(int32_t*, int32_t*);
    int32_t (*ReceivePacketData)(uint8_t*);
    uint32_t (*OleStrLen)(OleStr);
    void (*OleStrFree)(OleStr);
};

// T is deduced from the field, so the cast always matches the pointer it fills. A missing name
// throws here, rather than leaving a null pointer to be called later.
template <typename T> void Bind(void* handle, const char* name, T& target) {
    target = reinterpret_cast<T>(dlsym(handle, name));
    if (!target)
        throw std::runtime_error(std::string("missing export ") + name);
}

// Loaded once and kept, as the main program keeps it.
const Library& Lib() {
    // The static is set up on the first call and the handle is never closed. The library's device
    // list and open device therefore live on from one test to the next, and a test that opens a
    // device has to close it again.
    static const Library lib = [] {
        // KVLINK_OUT_DIR has to be set in the environment before the first call.
        std::string path = std::string(std::getenv("KVLINK_OUT_DIR")) + "/libKVLib.so";
        // RTLD_NOW resolves the library's own function references at load, so an unresolved one
        // fails here and not in the middle of a test. RTLD_LOCAL keeps its names from satisfying
        // lookups by other libraries.
        void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!h)
            throw std::runtime_error(dlerror());
        Library l{};
        Bind(h, "EnumerateDevices", l.EnumerateDevices);
        Bind(h, "GetDeviceCount", l.GetDeviceCount);
        Bind(h, "GetDeviceInfo", l.GetDeviceInfo);
        Bind(h, "OpenDevice", l.OpenDevice);
        Bind(h, "CloseDevice", l.CloseDevice);
        Bind(h, "GetDeviceState2", l.GetDeviceState2);
        Bind(h, "CheckForDriver", l.CheckForDriver);
        Bind(h, "ProgramDevice", l.ProgramDevice);
        Bind(h, "SendHello", l.SendHello);
        Bind(h, "ReceivedHello", l.ReceivedHello);
        Bind(h, "ReceivePacket", l.ReceivePacket);
        Bind(h, "ReceivePacketData", l.ReceivePacketData);
        Bind(h, "OleStrLen", l.OleStrLen);
        Bind(h, "OleStrFree", l.OleStrFree);
        return l;
    }();
    return lib;
}

struct Info {
    std::string description, manufacturer, manufacturerId, serialNumber;
    bool operator==(const Info&) const = default;
};

// Takes over the string and frees it, so s must not be used afterwards. Null gives an empty
// result. Each unit is cut to one byte, which is enough for the ASCII names used here.
std::string Narrow(OleStr s) {
    std::string out;
    for (uint32_t i = 0; s && i < Lib().OleStrLen(s); ++i)
        out.push_back(static_cast<char>(s[i]));
    Lib().OleStrFree(s);
    return out;
}

Info DeviceInfoAt(int32_t index) {
    // Null slots make an index outside the list compare equal to Info{}: whatever is left unfilled
    // narrows to an empty string.
    OleStr s[4] = {};
    Lib().GetDeviceInfo(index, &s[0], &s[1], &s[2], &s[3]);
    return {Narrow(s[0]), Narrow(s[1]), Narrow(s[2]), Narrow(s[3])};
}

const Info kNative{"KVLink", "Corvane Engineering", "KV", ""};
Info NativeInfo(std::string serial) {
    Info info = kNative;
    info.serialNumber = std::move(serial);
    return info;
}

// A product on a pty behind a native adapter whose HID node is a plain file.
struct Product {
    testkit::SimulatedProduct sim;
    Product() {
        // Google Test's fatal assertions cannot be used in a constructor, so a failed start is
        // reported by throwing.
        if (!sim.Start())
            throw std::runtime_error("no pty");
    }
};

// Builds the description of one adapter to place in the fake sysfs tree. An empty ttyTarget yields
// a HID node with no serial port beside it, which the listing has to leave out.
testkit::NativeAdapterSpec NativeSpec(const std::string& usb, uint32_t hidraw, uint32_t tty,
                                      std::string serial, const std::string& ttyTarget) {
    testkit::NativeAdapterSpec spec;
    spec.usbName = usb;
    spec.hidraw = hidraw;
    spec.hidInstance = hidraw + 1;
    spec.ttyAcm = tty;
    spec.serialNumber = std::move(serial);
    spec.ttyTarget = ttyTarget;
    spec.withTty = !ttyTarget.empty();
    spec.hidAsFifo = false;
    return spec;
}

// Receives until a packet arrives; each call waits at most a read time-out
// of the link, and the product answers within milliseconds.
bool ReceiveOne(int32_t& channel, std::vector<uint8_t>& payload) {
    for (int attempt = 0; attempt < 5000; ++attempt) {
        int32_t length = 0;
        if (Lib().ReceivePacket(&channel, &length)) {
            // ReceivePacketData gets no buffer size, so the vector must already have the length
            // that ReceivePacket reported.
            payload.assign(static_cast<std::size_t>(length), 0);
            Lib().ReceivePacketData(payload.data());
            return true;
        }
    }
    return false;
}

} // namespace

TEST(DeviceExports, ListIsEmptyBeforeTheFirstEnumeration) {
    // Holds only while nothing in this process has called EnumerateDevices yet, so this test has
    // to stay ahead of the others.
    EXPECT_EQ(Lib().GetDeviceCount(), 0);
    EXPECT_EQ(DeviceInfoAt(0), Info{});
    // The driver check succeeds with an empty list, so it does not depend on an adapter being
    // found.
    EXPECT_EQ(Lib().CheckForDriver(), -1);
    EXPECT_EQ(Lib().GetDeviceState2(), 0);
}

TEST(DeviceExports, ListsFtdiAdaptersThenNativeAdaptersByHidPath) {
    testkit::FakeSysfs sysfs;
    Product first, second;
    sysfs.AddNativeAdapter(NativeSpec("1-3", 2, 0, "KV0002", first.sim.SlavePath()));
    sysfs.AddNativeAdapter(NativeSpec("1-4", 10, 1, std::string(40, '4'), second.sim.SlavePath()));
    sysfs.AddNativeAdapter(NativeSpec("1-5", 3, 2, "KV0003", "")); // no tty: not an adapter
    testkit::FtdiDeviceSpec kv;
    kv.usbName = "1-1.4";
    kv.description = "KVLink";
    kv.manufacturer = "Corvane Engineering";
    kv.serialNumber = "KV0ABCDEF";
    sysfs.AddFtdiDevice(kv);
    testkit::FtdiDeviceSpec bare;
    // The other strings keep the spec's defaults, which show up as the FT232R USB UART entry in
    // the expected list.
    bare.usbName = "1-2";
    sysfs.AddFtdiDevice(bare);
    sysfs.Export();

    Lib().EnumerateDevices();
    // The order comes from sorting, not from the order of adding: location 0x12 precedes 0x114
    // although it was added later, and hidraw10 precedes hidraw2 because paths compare as text,
    // '1' before '2'. The 40-character serial number is listed with 31.
    const std::vector<Info> expected = {
        {"FT232R USB UART", "FTDI", "A1", "A1B2C3D4"},        // location 0x12
        {"KVLink", "Corvane Engineering", "KV", "KV0ABCDEF"}, // location 0x114
        NativeInfo(std::string(31, '4')),                     // .../hidraw10 sorts before .../hidraw2
        NativeInfo("KV0002"),
    };
    ASSERT_EQ(Lib().GetDeviceCount(), static_cast<int32_t>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(DeviceInfoAt(static_cast<int32_t>(i)), expected[i]) << i;
    EXPECT_TRUE(first.sim.RawReceived().empty()) << "identifying writes nothing to the line";

    // No chip is plugged in behind the FTDI entries: opening one fails cleanly.
    EXPECT_EQ(Lib().OpenDevice(0), 0);
    EXPECT_EQ(Lib().GetDeviceState2(), 0);
    EXPECT_EQ(Lib().ProgramDevice("KVLink", "Corvane Engineering", "KV", "KV1234567"), 0);
}

TEST(DeviceExports, OpenTalkThenLoseTheAdapter) {
    testkit::SimulatedAdapter adapter;
    adapter.Export();
    Lib().EnumerateDevices();
    ASSERT_EQ(Lib().GetDeviceCount(), 1);
    EXPECT_EQ(DeviceInfoAt(0), NativeInfo("KV0001"));

    ASSERT_EQ(Lib().OpenDevice(0), -1);
    EXPECT_EQ(Lib().GetDeviceState2(), -1);
    ASSERT_EQ(Lib().SendHello(125), -1);
    int32_t channel = -1;
    std::vector<uint8_t> payload;
    // The hello is answered on the product's side, so the reply has to be received before
    // ReceivedHello can report it.
    ASSERT_TRUE(ReceiveOne(channel, payload));
    EXPECT_EQ(channel, 0);
    EXPECT_EQ(payload, (std::vector<uint8_t>{1, 2, 1, 0, 4}));
    EXPECT_EQ(Lib().ReceivedHello(), 1);

    // Opened here, the adapter's serial port is taken: it drops out of a new list.
    Lib().EnumerateDevices();
    EXPECT_EQ(Lib().GetDeviceCount(), 0);
    // Making a new list replaces the entries but leaves the open device open, even though it is no
    // longer listed.
    EXPECT_EQ(Lib().GetDeviceState2(), -1);

    adapter.Product().HangUp(); // the product's thread closes the line
    // The line is closed on another thread, so the state is polled until it drops. It falls to 0
    // without a call to CloseDevice.
    EXPECT_TRUE(adapter.Product().WaitUntil([](const auto&) { return Lib().GetDeviceState2() == 0; }));
    Lib().CloseDevice();
    EXPECT_EQ(Lib().GetDeviceState2(), 0);
    Lib().CloseDevice(); // nothing open: harmless
}

TEST(DeviceExports, OpeningAgainClosesTheOpenDeviceFirst) {
    testkit::SimulatedAdapter adapter;
    adapter.Export();
    Lib().EnumerateDevices();
    ASSERT_EQ(Lib().OpenDevice(0), -1);
    // Still holding the port would make the second open fail on the exclusive serial port.
    EXPECT_EQ(Lib().OpenDevice(0), -1);
    Lib().CloseDevice();
    // The list is a snapshot, so it has to be made again before it can show that the serial port
    // is free.
    Lib().EnumerateDevices();
    EXPECT_EQ(Lib().GetDeviceCount(), 1) << "closing released the port";
}

TEST(DeviceExports, IndicesOutsideTheListOpenNothing) {
    testkit::SimulatedAdapter adapter;
    adapter.Export();
    Lib().EnumerateDevices();
    ASSERT_EQ(Lib().GetDeviceCount(), 1);
    // With one entry, -1 and 1 lie just outside the list; the two extremes catch index arithmetic
    // that overflows.
    for (int32_t index : {-1, 1, INT_MIN, INT_MAX}) {
        EXPECT_EQ(DeviceInfoAt(index), Info{}) << index;
        EXPECT_EQ(Lib().OpenDevice(index), 0) << index;
        EXPECT_EQ(Lib().GetDeviceState2(), 0) << index;
    }
    EXPECT_TRUE(adapter.Product().RawReceived().empty());
}

TEST(DeviceExports, ProgramDeviceNeverTouchesANativeAdapter) {
    testkit::SimulatedAdapter adapter;
    adapter.Export();
    Lib().EnumerateDevices();
    // Nothing is open yet, so being listed is not enough: programming acts on the open device.
    EXPECT_EQ(Lib().ProgramDevice("KVLink", "Corvane Engineering", "KV", "KV1234567"), 0) << "nothing open";
    ASSERT_EQ(Lib().OpenDevice(0), -1);
    // The open's reset-line report arrives on its own time. Waiting for it first means that
    // exactly one report is already counted when programming is tried.
    ASSERT_TRUE(adapter.Product().WaitUntil([](const auto& p) { return p.ResetReports().size() == 1; }));
    EXPECT_EQ(Lib().ProgramDevice("KVLink", "Corvane Engineering", "KV", "KV1234567"), 0);
    EXPECT_EQ(Lib().ProgramDevice(nullptr, nullptr, nullptr, nullptr), 0);
    Lib().CloseDevice();
    // Counted after the close, with the expected total still 1: a report caused by either
    // programming attempt would raise it.
    EXPECT_EQ(adapter.Product().ResetReports().size(), 1u)
        << "only the open's reset-line report reached the HID node";
    EXPECT_TRUE(adapter.Product().RawReceived().empty());
}
