/*
 * Owns the devices and links the device-add callback to the device it makes: Device::Create leaves
 * it in created_, and AddDevice picks it up.
 */
#include "driver/kfw/Driver.h"

#include <algorithm>

namespace driver::kfw {

Driver::~Driver() {
    // Devices are removed newest first.
    while (!devices_.empty())
        RemoveDevice(devices_.back().get());
}

Device* Driver::AddDevice(std::shared_ptr<RegistryKey> hardwareKey, UsbBus* usbBus, NTSTATUS* status) {
    DeviceInit init;
    init.hardwareKey = std::move(hardwareKey);
    init.usbBus = usbBus;
    created_ = nullptr;
    *status = config_.evtDeviceAdd ? config_.evtDeviceAdd(*this, init) : STATUS_INVALID_DEVICE_REQUEST;
    Device* device = created_;
    created_ = nullptr;
    if (!NT_SUCCESS(*status)) {
        // A device whose add failed is deleted again, running its cleanup.
        if (device)
            RemoveDevice(device);
        return nullptr;
    }
    // Null with a success status means the callback created no device.
    return device;
}

void Driver::RemoveDevice(Device* device) {
    auto at =
        std::find_if(devices_.begin(), devices_.end(), [device](const auto& d) { return d.get() == device; });
    if (at == devices_.end())
        return;
    // The device leaves the list before it is destroyed, so code run by its destructor does not
    // find it in devices_.
    std::unique_ptr<Device> removed = std::move(*at);
    devices_.erase(at);
    removed.reset();
}

} // namespace driver::kfw
