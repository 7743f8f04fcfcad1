/*
 * Wires the serial port into the driver framework. DriverEntry registers EvtDeviceAdd, which fills
 * the init record with callbacks, creates the device, sets up the port and then publishes its
 * names. When hardware is prepared, the USB interfaces and bulk pipes are looked up and kept in
 * the device context; entering D0 hands them to the pump through its mailbox, and leaving D0 stops
 * the pump again. Removal and file cleanup reach the port thread through events in the port, and
 * cleanup blocks until that thread reports that it has finished with the handle.
 */
#include "driver/CorvaneSerial.h"

#include "driver/DeviceContext.h"

#include <algorithm>
#include <cstring>

namespace driver {

using namespace driver::kfw;

namespace {

constexpr uint32_t kSmallestBulkPacket = 8;

DEVICE_CONTEXT& ContextOf(Device& device) {
    return device.Context<DEVICE_CONTEXT>();
}

// Step 10 of adding a device: the published names.
NTSTATUS PublishNames(Device& device, const UnicodeString<256>& deviceName) {
    DEVICE_CONTEXT& context = ContextOf(device);
    std::shared_ptr<RegistryKey> hardwareKey;
    // The port name comes from the device's hardware key. It is read before anything is published,
    // so a missing or overlong name fails the add with no interface or link made.
    NTSTATUS status = device.OpenHardwareKey(&hardwareKey);
    if (!NT_SUCCESS(status))
        return status;
    std::u16string portNameText;
    status = hardwareKey->QueryString(kPortNameValue, UnicodeString<256>::kCapacityBytes, &portNameText);
    hardwareKey.reset(); // closed again at once
    if (!NT_SUCCESS(status))
        return status;
    UnicodeString<256> portName;
    status = portName.Assign(portNameText);
    if (!NT_SUCCESS(status))
        return status;

    status = device.CreateDeviceInterface(GUID_DEVINTERFACE_COMPORT);
    if (NT_SUCCESS(status))
        status = device.CreateDeviceInterface(GUID_DEVINTERFACE_CORVANE_SERIAL);
    // The link makes the device reachable by its port name: with a PortName of COM5 it becomes
    // \DosDevices\COM5.
    UnicodeString<256> link;
    if (NT_SUCCESS(status))
        status = link.Assign(kDosDevicesPrefix);
    if (NT_SUCCESS(status))
        status = link.Append(portName.View());
    if (NT_SUCCESS(status))
        status = device.CreateSymbolicLink(link.Text());
    if (!NT_SUCCESS(status))
        return status;

    // A non-empty name in the context tells EvtDeviceContextCleanup that there may be a SERIALCOMM
    // value to delete, so it is stored before the value is written.
    context.deviceName = deviceName;
    // The port name's bytes with their terminating zero, never past the name's capacity.
    const size_t valueBytes =
        std::min(portName.LengthBytes() + sizeof(char16_t), UnicodeString<256>::kCapacityBytes);
    // COM5 gives 4 characters of 2 bytes plus a 2-byte zero, so 10 bytes. A name that fills the
    // whole capacity is stored without its zero.
    std::vector<uint8_t> value(valueBytes);
    std::memcpy(value.data(), portName.Data(), valueBytes);
    return device.GetSystem()
        .DeviceMapKey(kSerialCommMap)
        .SetValue(deviceName.Text(), REG_SZ, std::move(value));
}

} // namespace

std::unique_ptr<Driver> DriverEntry(System& system) {
    DriverConfig config;
    config.evtDeviceAdd = EvtDeviceAdd;
    return std::make_unique<Driver>(system, std::move(config), std::make_shared<DRIVER_CONTEXT>());
}

NTSTATUS EvtDeviceAdd(Driver& driver, DeviceInit& init) {
    // The atomic increment gives concurrent adds different numbers. The first device gets 1 and so
    // the name \Device\VellSerial1; a failed add still uses up its number.
    const uint32_t number = ++driver.Context<DRIVER_CONTEXT>().devicesCreated;
    UnicodeString<256> deviceName;
    NTSTATUS status = deviceName.Assign(kDeviceNamePrefix);
    if (NT_SUCCESS(status))
        status = deviceName.AppendDecimal(number);
    if (!NT_SUCCESS(status))
        return status;

    // The init record has to be complete before Device::Create, which builds the device from it.
    init.name = deviceName.Text();
    init.securityDescriptor = kSecurityDescriptor;
    init.preprocess[RequestType::Read] = EvtIrpPreprocessRead;
    init.preprocess[RequestType::QueryInformation] = EvtIrpPreprocessPassThrough;
    init.preprocess[RequestType::SetInformation] = EvtIrpPreprocessPassThrough;
    init.preprocess[RequestType::FlushBuffers] = EvtIrpPreprocessFlush;
    init.fileObject.create = nullptr; // opens are queued for the port thread
    init.fileObject.cleanup = EvtFileCleanup;
    init.fileObject.close = EvtFileClose;
    init.fileObject.usesFsContext = false;
    init.pnpPower.d0Entry = EvtDeviceD0Entry;
    init.pnpPower.d0Exit = EvtDeviceD0Exit;
    init.pnpPower.prepareHardware = EvtDevicePrepareHardware;
    init.pnpPower.releaseHardware = EvtDeviceReleaseHardware;
    init.pnpPower.surpriseRemoval = EvtDeviceSurpriseRemoval;
    // One open handle at a time matches the port thread, which serves a single handle to its end
    // before it takes the next open.
    init.exclusive = true;
    init.deviceType = FILE_DEVICE_SERIAL_PORT;

    Device* device = nullptr;
    status =
        Device::Create(driver, init, {std::make_shared<DEVICE_CONTEXT>(), EvtDeviceContextCleanup}, &device);
    if (!NT_SUCCESS(status))
        return status;
    device->SetPnpCapabilities({.removable = true, .surpriseRemovalOk = true});

    SerialPort& port = ContextOf(*device).port;
    // The port is set up before its names are published, so a program that finds the name meets
    // queues and events that already exist.
    status = SerialPortInit(*device, port);
    if (!NT_SUCCESS(status))
        return status;
    status = PublishNames(*device, deviceName);
    if (!NT_SUCCESS(status))
        SerialPortTeardown(port);
    return status;
}

void EvtDeviceContextCleanup(Device& device) {
    DEVICE_CONTEXT& context = ContextOf(device);
    // The name is still empty when the add failed before the names were published, and then there
    // is no map entry to remove.
    if (!context.deviceName.View().empty())
        device.GetSystem().DeviceMapKey(kSerialCommMap).DeleteValue(context.deviceName.Text());
    SerialPortTeardown(context.port);
}

UsbInterface* FindInterface(UsbTargetDevice& usbDevice, uint8_t interfaceClass, uint8_t subClass,
                            uint8_t protocol) {
    // The first match wins. A wanted protocol of 0xFF accepts whatever protocol the interface
    // reports, while class and subclass must still be equal.
    for (size_t i = 0; i < usbDevice.NumInterfaces(); ++i) {
        UsbInterface* candidate = usbDevice.Interface(i);
        if (candidate->Class() == interfaceClass && candidate->SubClass() == subClass &&
            (candidate->Protocol() == protocol || protocol == 0xFF))
            return candidate;
    }
    return nullptr;
}

NTSTATUS EvtDevicePrepareHardware(Device& device) {
    DEVICE_CONTEXT& context = ContextOf(device);
    UsbHandles& usb = context.usb;
    // Handles from an earlier preparation are cleared first, so a failure further down can't leave
    // pointers to old interfaces or pipes behind.
    usb.communicationInterface = usb.dataInterface = nullptr;
    usb.bulkInPipe = usb.bulkOutPipe = nullptr;
    usb.bulkInMaxPacketSize = usb.bulkOutMaxPacketSize = 0;
    if (!context.usbTargetDevice) {
        if (!device.GetUsbBus())
            return STATUS_BAD_DEVICE_TYPE;
        context.usbTargetDevice =
            std::make_unique<UsbTargetDevice>(device.GetDispatcher(), *device.GetUsbBus());
    }
    usb.usbDevice = context.usbTargetDevice.get();

    const NTSTATUS status = usb.usbDevice->SelectConfigurationDefaultSettings();
    if (!NT_SUCCESS(status))
        return status;
    // Class 2 with subclass 2 is the CDC abstract control model, which takes the line coding
    // requests; class 10 is the CDC data interface with the bulk pipes. Both must be there.
    usb.communicationInterface = FindInterface(*usb.usbDevice, 2, 2, 0xFF);
    usb.dataInterface = FindInterface(*usb.usbDevice, 10, 0, 0);
    if (!usb.communicationInterface || !usb.dataInterface)
        return STATUS_BAD_DEVICE_TYPE;

    for (size_t i = 0; i < usb.dataInterface->NumConfiguredPipes(); ++i) {
        UsbPipe* pipe = usb.dataInterface->ConfiguredPipe(i);
        const UsbPipeInformation& info = pipe->Information();
        if (info.pipeType != UsbPipeType::Bulk || info.settingIndex != 0)
            continue;
        // The packet size is capped at the transfer buffer's size. The smallest-packet check comes
        // after the cap, and a pipe that fails it is passed over rather than failing the device.
        const uint32_t size = std::min(info.maximumPacketSize, kTransferBufferSize);
        if (size < kSmallestBulkPacket)
            continue;
        if (info.IsIn()) {
            // If several pipes of one direction qualify, the last one found is kept, together with
            // its own packet size.
            usb.bulkInPipe = pipe;
            usb.bulkInMaxPacketSize = size;
        } else {
            usb.bulkOutPipe = pipe;
            usb.bulkOutMaxPacketSize = size;
        }
    }
    if (!usb.bulkInPipe || !usb.bulkOutPipe)
        return STATUS_BAD_DEVICE_TYPE;
    return status;
}

NTSTATUS EvtDeviceReleaseHardware(Device&) {
    return STATUS_SUCCESS;
}

NTSTATUS EvtDeviceD0Entry(Device& device) {
    DEVICE_CONTEXT& context = ContextOf(device);
    // The IN pipe is started before the pump is told to use it. The pump receives the address of
    // the context's handles, and its answer to the command becomes the result of the power-up.
    context.usb.bulkInPipe->Start();
    return static_cast<NTSTATUS>(
        SendMailboxCommand(context.port.pumpMailbox, PUMP_COMMAND_START, &context.usb));
}

NTSTATUS EvtDeviceD0Exit(Device& device) {
    DEVICE_CONTEXT& context = ContextOf(device);
    // The reverse order of D0 entry: the pump stops using the pipes first, and only then is the IN
    // pipe stopped.
    SendMailboxCommand(context.port.pumpMailbox, PUMP_COMMAND_STOP, nullptr);
    context.usb.bulkInPipe->StopLeavingSentPending();
    return STATUS_SUCCESS;
}

void EvtDeviceSurpriseRemoval(Device& device) {
    // The port thread sees this event in its wait, ends the transfers in progress and goes on
    // answering the handle's requests until the file is closed.
    ContextOf(device).port.deviceRemovedEvent->Set();
}

void EvtFileCleanup(Device& device, FileObject&) {
    SerialPort& port = ContextOf(device).port;
    // Setting the event makes ServeHandle run its closing pass. The wait has no time limit, so
    // cleanup returns only after ServeHandle has signalled its end and no longer works for this
    // handle.
    port.fileClosedEvent->Set();
    port.serviceEndedEvent->Wait(std::nullopt);
}

void EvtFileClose(Device&, FileObject&) {}

void EvtIrpPreprocessPassThrough(Device& device, RequestPtr request) {
    device.DispatchPreprocessed(std::move(request));
}

void EvtIrpPreprocessFlush(Device&, RequestPtr request) {
    request->Complete(STATUS_SUCCESS, 0);
}

} // namespace driver
