#pragma once
// A framework driver object with its context, and plug and play's entry to it:
// adding a device calls the driver's device-add callback; removing one deletes
// the device object, running its context cleanup.

#include "driver/kfw/Device.h"

#include <functional>
#include <memory>
#include <vector>

namespace driver::kfw {

class UsbBus;

struct DriverConfig {
    std::function<NTSTATUS(Driver&, DeviceInit&)> evtDeviceAdd;
};

class Driver {
public:
    Driver(System& system, DriverConfig config, std::shared_ptr<void> context)
        : system_(system), config_(std::move(config)), context_(std::move(context)) {}
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;
    ~Driver();

    template <class T> T& Context() { return *static_cast<T*>(context_.get()); }
    System& GetSystem() { return system_; }

    // --- Plug and play's side ---
    // Adds a device for a hardware key and the USB device under it; null when the
    // driver failed it (the status says why).
    Device* AddDevice(std::shared_ptr<RegistryKey> hardwareKey, UsbBus* usbBus, NTSTATUS* status);
    void RemoveDevice(Device* device);

private:
    friend class Device;
    System& system_;
    DriverConfig config_;
    std::shared_ptr<void> context_;
    std::vector<std::unique_ptr<Device>> devices_;
    Device* created_ = nullptr;
};

} // namespace driver::kfw
