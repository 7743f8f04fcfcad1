#pragma once
// The machine around a framework driver: plug and play adds a device for a
// simulated USB device and a port name, prepares its hardware and powers it up;
// programs open handles; devices are powered down and up, surprise-removed and
// removed.

#include "driver/kfw/Driver.h"
#include "testkit/driver/SimulatedHandle.h"

#include <memory>
#include <string>

namespace testkit {

class SimulatedHost {
public:
    explicit SimulatedHost(driver::kfw::Driver& driver) : driver_(driver) {}

    // Adds, prepares and powers up a device; null with the failing step's status.
    driver::kfw::Device* PlugIn(driver::kfw::UsbBus& usb, const std::u16string& portName,
                                driver::kfw::NTSTATUS* status);
    // Opens a handle: the status of the open, and the handle when it succeeded.
    driver::kfw::NTSTATUS Open(driver::kfw::Device& device, std::unique_ptr<SimulatedHandle>* handle);
    driver::kfw::NTSTATUS PowerDown(driver::kfw::Device& device) { return device.PowerDown(); }
    driver::kfw::NTSTATUS PowerUp(driver::kfw::Device& device) { return device.PowerUp(); }
    void SurpriseRemove(driver::kfw::Device& device) { device.SurpriseRemove(); }
    // Deletes the device object; every handle must be closed first.
    void Remove(driver::kfw::Device& device) { driver_.RemoveDevice(&device); }

private:
    driver::kfw::Driver& driver_;
};

} // namespace testkit
