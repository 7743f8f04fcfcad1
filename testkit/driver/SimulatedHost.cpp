/*
 * Takes a device through adding, hardware preparation and power-up, and opens handles by waiting
 * for the driver to complete the open request. Each step runs only when the one before it
 * succeeded.
 */
#include "testkit/driver/SimulatedHost.h"

namespace testkit {

using namespace driver::kfw;

Device* SimulatedHost::PlugIn(UsbBus& usb, const std::u16string& portName, NTSTATUS* status) {
    auto hardwareKey = std::make_shared<RegistryKey>();
    hardwareKey->SetString(u"PortName", portName);
    Device* device = driver_.AddDevice(hardwareKey, &usb, status);
    if (!device)
        return nullptr;
    *status = device->PrepareHardware();
    if (NT_SUCCESS(*status))
        *status = device->PowerUp();
    // Whichever step failed, the device has already been added, so it is removed again before null
    // is returned.
    if (!NT_SUCCESS(*status)) {
        driver_.RemoveDevice(device);
        return nullptr;
    }
    return device;
}

NTSTATUS SimulatedHost::Open(Device& device, std::unique_ptr<SimulatedHandle>* handle) {
    std::unique_ptr<FileObject> file;
    RequestPtr open;
    NTSTATUS status = device.Open(&file, &open);
    if (!NT_SUCCESS(status))
        return status;
    if (!open->WaitForCompletion())
        return STATUS_TIMEOUT;
    status = open->Status();
    // A refused open never becomes a handle, so its file object goes back through ReleaseFile
    // instead of cleanup and close.
    if (!NT_SUCCESS(status)) {
        device.ReleaseFile(std::move(file));
        return status;
    }
    *handle = std::make_unique<SimulatedHandle>(device, std::move(file));
    return status;
}

} // namespace testkit
