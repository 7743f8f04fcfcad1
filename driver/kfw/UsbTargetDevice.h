#pragma once
// The framework's view of the USB device under a function driver: selecting
// the configuration (every interface at its default setting) yields its
// interfaces and pipes.

#include "driver/kfw/UsbInterface.h"

namespace kfw {

class UsbTargetDevice {
public:
    UsbTargetDevice(Dispatcher& dispatcher, UsbBus& bus) : dispatcher_(dispatcher), bus_(bus) {}

    NTSTATUS SelectConfigurationDefaultSettings();
    size_t NumInterfaces() const { return interfaces_.size(); }
    UsbInterface* Interface(size_t index) {
        return index < interfaces_.size() ? interfaces_[index].get() : nullptr;
    }
    UsbBus& Bus() { return bus_; }

private:
    Dispatcher& dispatcher_;
    UsbBus& bus_;
    std::vector<std::unique_ptr<UsbInterface>> interfaces_;
};

} // namespace kfw
