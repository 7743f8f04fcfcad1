/*
 * Pairs a copy of an interface's descriptor with the pipes built from it, and answers queries from
 * the two.
 */
#pragma once
// A configured interface of a USB target device with its configured pipes.

#include "driver/kfw/UsbPipe.h"

#include <memory>
#include <vector>

namespace driver::kfw {

class UsbInterface {
public:
    UsbInterface(Dispatcher& dispatcher, UsbBus& bus, const UsbInterfaceDescriptor& descriptor);

    uint8_t InterfaceNumber() const { return descriptor_.number; }
    uint8_t Class() const { return descriptor_.interfaceClass; }
    uint8_t SubClass() const { return descriptor_.interfaceSubClass; }
    uint8_t Protocol() const { return descriptor_.interfaceProtocol; }
    uint8_t ConfiguredSettingIndex() const { return 0; }
    size_t NumConfiguredPipes() const { return pipes_.size(); }
    // An index past the end gives null, so callers can loop until it does. The interface keeps
    // ownership, and the pointer is good only while the interface lives.
    UsbPipe* ConfiguredPipe(size_t index) { return index < pipes_.size() ? pipes_[index].get() : nullptr; }

private:
    UsbInterfaceDescriptor descriptor_;
    std::vector<std::unique_ptr<UsbPipe>> pipes_;
};

} // namespace driver::kfw
