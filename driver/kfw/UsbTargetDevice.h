#pragma once
// The framework's view of the USB device under a function driver: selecting
// the configuration (every interface at its default setting) yields its
// interfaces and pipes; control transfers go to its default endpoint.

#include "driver/kfw/UsbInterface.h"
#include "driver/kfw/UsbIoTarget.h"

namespace driver::kfw {

class UsbTargetDevice {
public:
    UsbTargetDevice(Dispatcher& dispatcher, UsbBus& bus)
        : dispatcher_(dispatcher), bus_(bus), controlTarget_(dispatcher, bus) {}

    NTSTATUS SelectConfigurationDefaultSettings();
    size_t NumInterfaces() const { return interfaces_.size(); }
    UsbInterface* Interface(size_t index) {
        return index < interfaces_.size() ? interfaces_[index].get() : nullptr;
    }
    UsbBus& Bus() { return bus_; }

    // A control transfer whose data stage uses `buffer` for setup.length bytes.
    NTSTATUS FormatControlTransfer(Request& request, const UsbSetupPacket& setup, uint8_t* buffer);
    bool Send(Request& request) { return controlTarget_.Send(request); }

private:
    Dispatcher& dispatcher_;
    UsbBus& bus_;
    UsbIoTarget controlTarget_;
    std::vector<std::unique_ptr<UsbInterface>> interfaces_;
};

} // namespace driver::kfw
