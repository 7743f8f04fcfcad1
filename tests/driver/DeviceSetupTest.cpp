// Adding devices, their published names, the USB configuration they accept,
// exclusivity, power and removal.

#include "testkit/serialdriver/DriverFixture.h"

namespace driver_test {
namespace {

using namespace driver::kfw;
using testkit::DriverFixture;
using testkit::FirstWord;
using testkit::Pattern;
using testkit::WaitUntil;
using testkit::Words;

using testkit::SimulatedCdcDevice;

std::u16string MapValueText(System& system, const std::u16string& name) {
    auto value = system.DeviceMapKey(u"SERIALCOMM").QueryValue(name);
    if (!value)
        return u"<none>";
    EXPECT_EQ(value->type, REG_SZ);
    EXPECT_GE(value->bytes.size(), 2u);
    // Stored with its terminating zero.
    EXPECT_EQ(value->bytes[value->bytes.size() - 1], 0);
    EXPECT_EQ(value->bytes[value->bytes.size() - 2], 0);
    // The size counts bytes and includes the zero: COM7 is stored in 10 bytes, so 10 / 2 - 1 gives
    // 4 units and 8 bytes are copied.
    std::u16string text(value->bytes.size() / 2 - 1, u'\0');
    std::memcpy(text.data(), value->bytes.data(), text.size() * 2);
    return text;
}

using DeviceSetupTest = DriverFixture;

TEST_F(DeviceSetupTest, PublishesItsNamesAndTakesThemAwayWhenRemoved) {
    PlugIn();
    EXPECT_EQ(device->Name(), u"\\Device\\VellSerial1");
    // Full access for the local system, read and write for everyone, so ordinary programs can open
    // the port.
    EXPECT_EQ(device->SecurityDescriptor(), "D:P(A;;GA;;;SY)(A;;GRGW;;;WD)");
    EXPECT_TRUE(device->IsExclusive());
    EXPECT_EQ(device->DeviceType(), 0x1Bu);
    EXPECT_TRUE(device->GetPnpCapabilities().removable);
    EXPECT_TRUE(device->GetPnpCapabilities().surpriseRemovalOk);
    EXPECT_EQ(system.ResolveSymbolicLink(u"\\DosDevices\\COM7"), u"\\Device\\VellSerial1");
    EXPECT_EQ(MapValueText(system, u"\\Device\\VellSerial1"), u"COM7");
    // Each interface class must list exactly this device, so a program finds it whichever of the
    // two it searches.
    for (const char* guid : {driver::GUID_DEVINTERFACE_COMPORT, driver::GUID_DEVINTERFACE_CORVANE_SERIAL})
        EXPECT_EQ(system.DevicesWithInterface(guid), std::set<std::u16string>{u"\\Device\\VellSerial1"})
            << guid;

    host.Remove(*device);
    EXPECT_EQ(MapValueText(system, u"\\Device\\VellSerial1"), u"<none>");
    EXPECT_FALSE(system.ResolveSymbolicLink(u"\\DosDevices\\COM7"));
    EXPECT_TRUE(system.DevicesWithInterface(driver::GUID_DEVINTERFACE_COMPORT).empty());
}

// A number is not given back when its device goes: after 1 and 2, plugging the first adapter in
// again yields 3. The port name comes from the caller, so COM7 can return under the new device
// name.
TEST_F(DeviceSetupTest, NumbersEveryNewDeviceHigherThanAnyBefore) {
    SimulatedCdcDevice second;
    NTSTATUS status;
    Device* first = host.PlugIn(usb, u"COM7", &status);
    Device* other = host.PlugIn(second, u"COM8", &status);
    ASSERT_TRUE(first && other);
    EXPECT_EQ(other->Name(), u"\\Device\\VellSerial2");

    host.SurpriseRemove(*first);
    host.Remove(*first);
    Device* again = host.PlugIn(usb, u"COM7", &status);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Name(), u"\\Device\\VellSerial3");
    EXPECT_EQ(MapValueText(system, u"\\Device\\VellSerial3"), u"COM7");
    EXPECT_EQ(MapValueText(system, u"\\Device\\VellSerial2"), u"COM8");
    host.Remove(*other); // before `second` goes
}

TEST_F(DeviceSetupTest, ADeviceWithoutAUsablePortNameFailsAndLeavesNothingBehind) {
    struct Case {
        const char* what;
        // Empty means the key gets no PortName value at all, which is a different failure from an
        // unusable name.
        std::optional<std::u16string> portName;
        NTSTATUS expected;
    };
    const Case cases[] = {
        {"no PortName value", std::nullopt, STATUS_OBJECT_NAME_NOT_FOUND},
        // 128 units and a zero do not fit the 256-byte name.
        {"a name longer than the name's capacity", std::u16string(128, u'C'), STATUS_BUFFER_TOO_SMALL},
    };
    for (const Case& c : cases) {
        auto key = std::make_shared<RegistryKey>();
        if (c.portName)
            key->SetString(u"PortName", *c.portName);
        NTSTATUS status;
        EXPECT_EQ(driver->AddDevice(key, &usb, &status), nullptr) << c.what;
        EXPECT_EQ(status, c.expected) << c.what;
        // A failed add returns no device that could be removed later, so it must itself leave no
        // map value and no interface behind.
        EXPECT_TRUE(system.DeviceMapKey(u"SERIALCOMM").ValueNames().empty()) << c.what;
        EXPECT_TRUE(system.DevicesWithInterface(driver::GUID_DEVINTERFACE_COMPORT).empty()) << c.what;
    }
}

TEST_F(DeviceSetupTest, AcceptsOnlyACdcCommunicationAndDataInterfaceWithBulkPipes) {
    using D = UsbInterfaceDescriptor;
    using P = UsbPipeType;
    // Interface number, class, subclass, protocol and endpoints. Class 2 with subclass 2 is the
    // CDC abstract control model, and class 10 below is CDC data. An endpoint address with the top
    // bit set, such as 0x81, is IN; 0x02 is OUT.
    const D communication{0, 2, 2, 1, {{0x83, P::Interrupt, 16}}};
    auto data = [](std::vector<UsbEndpointDescriptor> endpoints, uint8_t protocol = 0) {
        return D{1, 10, 0, protocol, std::move(endpoints)};
    };
    struct Case {
        const char* what;
        std::vector<D> interfaces;
        NTSTATUS expected;
        // Stay zero in the cases that fail, where the pipes are not looked at.
        uint32_t inSize = 0, outSize = 0;
        uint8_t inAddress = 0;
    };
    // Bulk pipes under 8 bytes are ignored, sizes above 512 are cut to 512, and the last usable
    // pipe of each direction wins. In the third case 0x85 comes after 0x81 and would replace it,
    // but its 7 bytes rule it out, so 0x81 stays with 32.
    const Case cases[] = {
        {"the adapter",
         {communication, data({{0x81, P::Bulk, 64}, {0x02, P::Bulk, 64}})},
         STATUS_SUCCESS,
         64,
         64,
         0x81},
        {"1024-byte pipes are used as 512",
         {communication, data({{0x81, P::Bulk, 1024}, {0x02, P::Bulk, 1024}})},
         STATUS_SUCCESS,
         512,
         512,
         0x81},
        {"a pipe of 7 is skipped, one of 8 is used",
         {communication, data({{0x81, P::Bulk, 32}, {0x85, P::Bulk, 7}, {0x02, P::Bulk, 8}})},
         STATUS_SUCCESS,
         32,
         8,
         0x81},
        {"a later pipe of one direction replaces an earlier one",
         {communication, data({{0x81, P::Bulk, 32}, {0x02, P::Bulk, 64}, {0x84, P::Bulk, 16}})},
         STATUS_SUCCESS,
         16,
         64,
         0x84},
        {"any communication protocol",
         {D{0, 2, 2, 0xFE, {}}, data({{0x81, P::Bulk, 64}, {0x02, P::Bulk, 64}})},
         STATUS_SUCCESS,
         64,
         64,
         0x81},
        {"interrupt-only data interface",
         {communication, data({{0x81, P::Interrupt, 64}, {0x02, P::Interrupt, 64}})},
         STATUS_BAD_DEVICE_TYPE},
        {"only pipes of 7 or less",
         {communication, data({{0x81, P::Bulk, 7}, {0x02, P::Bulk, 4}})},
         STATUS_BAD_DEVICE_TYPE},
        {"no bulk OUT pipe", {communication, data({{0x81, P::Bulk, 64}})}, STATUS_BAD_DEVICE_TYPE},
        {"no communication interface",
         {data({{0x81, P::Bulk, 64}, {0x02, P::Bulk, 64}})},
         STATUS_BAD_DEVICE_TYPE},
        {"no data interface", {communication}, STATUS_BAD_DEVICE_TYPE},
        {"a data interface of another protocol",
         {communication, data({{0x81, P::Bulk, 64}, {0x02, P::Bulk, 64}}, 1)},
         STATUS_BAD_DEVICE_TYPE},
    };
    for (const Case& c : cases) {
        SimulatedCdcDevice adapter(c.interfaces);
        NTSTATUS status;
        auto key = std::make_shared<RegistryKey>();
        key->SetString(u"PortName", u"COM9");
        Device* added = driver->AddDevice(key, &adapter, &status);
        // Adding succeeds even for an unsuitable adapter; the interfaces are judged only when the
        // hardware is prepared.
        ASSERT_NE(added, nullptr) << c.what;
        EXPECT_EQ(added->PrepareHardware(), c.expected) << c.what;
        if (c.expected == STATUS_SUCCESS) {
            const driver::UsbHandles& usbHandles = added->Context<driver::DEVICE_CONTEXT>().usb;
            EXPECT_EQ(usbHandles.bulkInMaxPacketSize, c.inSize) << c.what;
            EXPECT_EQ(usbHandles.bulkOutMaxPacketSize, c.outSize) << c.what;
            EXPECT_EQ(usbHandles.bulkInPipe->Information().endpointAddress, c.inAddress) << c.what;
        }
        // Needed after a failed preparation too: the device was given a pointer to `adapter`,
        // which is destroyed at the end of this pass.
        driver->RemoveDevice(added);
    }
}

TEST_F(DeviceSetupTest, BulkReadsAskForTheClampedPacketSize) {
    SimulatedCdcDevice big(SimulatedCdcDevice::AdapterInterfaces(1024));
    NTSTATUS status;
    device = host.PlugIn(big, u"COM7", &status);
    ASSERT_NE(device, nullptr);
    Open();
    // With all timeouts zero the read has no time limit and waits for its full 600 bytes.
    SetTimeouts(0, 0, 0);
    // A read makes the receive size count; the pump then takes one packet at a time.
    auto read = handle->Read(600);
    big.SendToHost(Pattern(600, 1));
    ASSERT_TRUE(read->WaitForCompletion());
    EXPECT_EQ(read->Information(), 600u);
    EXPECT_EQ(read->output, Pattern(600, 1));
    // The pipes announce 1024, so a request of that size would show the clamp missing. At 512 the
    // 600 bytes need at least two transfers.
    EXPECT_EQ(big.LargestBulkInAsked(), 512u);
    handle->Close();
    host.Remove(*device); // before `big` goes
}

TEST_F(DeviceSetupTest, OpensOneHandleAtATime) {
    PlugIn();
    Open();
    std::unique_ptr<testkit::SimulatedHandle> second;
    // The device is exclusive, so the second open is refused while the first handle is open.
    // Closing that handle is enough to let the same call succeed.
    EXPECT_EQ(host.Open(*device, &second), STATUS_ACCESS_DENIED);
    handle->Close();
    EXPECT_EQ(host.Open(*device, &second), STATUS_SUCCESS);
}

TEST_F(DeviceSetupTest, PowerDownStopsThePumpAndHoldsRequestsUntilPowerUp) {
    PlugIn();
    Open();
    SetTimeouts(0, 0, 0);
    // No data has been sent yet, so this read is still unfinished when the power goes down and has
    // to survive the stop.
    auto first = handle->Read(4);
    // The pump keeps one bulk IN read waiting at the device.
    ASSERT_TRUE(WaitUntil([&] { return usb.BulkInTransfersPending() == 1; }));

    // The stop cancels the read in flight and returns once it has completed.
    ASSERT_EQ(host.PowerDown(*device), STATUS_SUCCESS);
    EXPECT_EQ(usb.CancelledTransfers(), 1u);
    EXPECT_EQ(usb.BulkInTransfersPending(), 0u);
    // With no bulk IN read pending, these 8 bytes stay at the device. The read issued next must
    // wait as well, instead of failing.
    usb.SendToHost(Pattern(8, 3));
    auto held = handle->Read(4);
    EXPECT_EQ(usb.BytesWaitingForHost(), 8u);
    EXPECT_FALSE(held->IsCompleted());

    ASSERT_EQ(host.PowerUp(*device), STATUS_SUCCESS);
    ASSERT_TRUE(first->WaitForCompletion());
    ASSERT_TRUE(held->WaitForCompletion());
    const auto sent = Pattern(8, 3);
    // The data is shared out in request order: bytes 0 to 3 go to the read from before the stop, 4
    // to 7 to the held one. A lost byte or a swapped order would change one of the outputs.
    EXPECT_EQ(first->output, std::vector<uint8_t>(sent.begin(), sent.begin() + 4));
    EXPECT_EQ(held->output, std::vector<uint8_t>(sent.begin() + 4, sent.end()));
}

TEST_F(DeviceSetupTest, SurpriseRemovalEndsTheHandleService) {
    PlugIn();
    Open();
    SetTimeouts(0, 0, 0);
    // The mask is set first so that the wait has an event to watch for. No byte is ever sent, so
    // only the removal can end it.
    ASSERT_EQ(Control(driver::IOCTL_SERIAL_SET_WAIT_MASK, Words({driver::SERIAL_EV_RXCHAR}), 0)->Status(),
              STATUS_SUCCESS);
    auto wait = handle->Control(driver::IOCTL_SERIAL_WAIT_ON_MASK, {}, 4);
    auto read = handle->Read(10);
    // Waits until the driver has taken the read off its queue, so that the removal meets a request
    // in progress and not merely a queued one.
    ASSERT_TRUE(WaitUntil([&] { return Port().readQueue->GetState().driverOwned == 1; }));

    // The device object outlives this call: requests and opens still reach it, and are refused,
    // until Remove.
    host.SurpriseRemove(*device);
    ASSERT_TRUE(read->WaitForCompletion());
    EXPECT_EQ(read->Status(), STATUS_DELETE_PENDING);
    ASSERT_TRUE(wait->WaitForCompletion());
    EXPECT_EQ(wait->Status(), STATUS_DELETE_PENDING);
    // The wait reports an empty event mask, since no watched event took place.
    EXPECT_EQ(FirstWord(*wait), 0u);
    auto late = handle->Read(10);
    ASSERT_TRUE(late->WaitForCompletion());
    // Any failure status will do for a request made after the removal.
    EXPECT_FALSE(NT_SUCCESS(late->Status()));
    std::unique_ptr<testkit::SimulatedHandle> other;
    EXPECT_EQ(host.Open(*device, &other), STATUS_DELETE_PENDING);

    handle->Close(); // returns once the service has ended
    // Can be checked without waiting, because Close has already waited for the service to end.
    EXPECT_TRUE(Port().serviceEndedEvent->IsSet());
    host.Remove(*device);
    EXPECT_TRUE(system.DeviceMapKey(u"SERIALCOMM").ValueNames().empty());
}

} // namespace
} // namespace driver_test
