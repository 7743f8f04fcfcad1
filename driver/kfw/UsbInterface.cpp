/*
 * Builds one pipe per endpoint of the descriptor, in the same order, so a pipe's index is its
 * endpoint's index. Each pipe gets the shared dispatcher and bus.
 */
#include "driver/kfw/UsbInterface.h"

namespace driver::kfw {

UsbInterface::UsbInterface(Dispatcher& dispatcher, UsbBus& bus, const UsbInterfaceDescriptor& descriptor)
    : descriptor_(descriptor) {
    for (const UsbEndpointDescriptor& endpoint : descriptor.endpoints)
        pipes_.push_back(
            std::make_unique<UsbPipe>(dispatcher, bus,
                                      UsbPipeInformation{endpoint.maxPacketSize, endpoint.address,
                                                         endpoint.type, ConfiguredSettingIndex()}));
}

} // namespace driver::kfw
