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
    explicit SimulatedHost(kfw::Driver& driver) : driver_(driver) {}

    // Adds, prepares and powers up a device; null with the failing step's status.
    kfw::Device* PlugIn(kfw::UsbBus& usb, const std::u16string& portName, kfw::NTSTATUS* status);
    // Opens a handle: the status of the open, and the handle when it succeeded.
    kfw::NTSTATUS Open(kfw::Device& device, std::unique_ptr<SimulatedHandle>* handle);
    kfw::NTSTATUS PowerDown(kfw::Device& device) { return device.PowerDown(); }
    kfw::NTSTATUS PowerUp(kfw::Device& device) { return device.PowerUp(); }
    void SurpriseRemove(kfw::Device& device) { device.SurpriseRemove(); }
    // Deletes the device object; every handle must be closed first.
    void Remove(kfw::Device& device) { driver_.RemoveDevice(&device); }

private:
    kfw::Driver& driver_;
};

} // namespace testkit
