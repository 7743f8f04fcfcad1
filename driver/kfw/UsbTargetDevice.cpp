#include "driver/kfw/UsbTargetDevice.h"

namespace kfw {

NTSTATUS UsbTargetDevice::SelectConfigurationDefaultSettings() {
    const NTSTATUS status = bus_.SelectConfiguration();
    if (!NT_SUCCESS(status))
        return status;
    interfaces_.clear();
    for (const UsbInterfaceDescriptor& descriptor : bus_.ConfigurationInterfaces())
        interfaces_.push_back(std::make_unique<UsbInterface>(dispatcher_, bus_, descriptor));
    return status;
}

} // namespace kfw
