/*
 * Selects the device's configuration, builds its interfaces, and formats control transfers for the
 * default endpoint.
 */
#include "driver/kfw/UsbTargetDevice.h"

namespace driver::kfw {

NTSTATUS UsbTargetDevice::SelectConfigurationDefaultSettings() {
    const NTSTATUS status = bus_.SelectConfiguration();
    if (!NT_SUCCESS(status))
        return status;
    // Reached only once selection has succeeded, so a failure keeps the old interfaces. Selecting
    // again destroys them, along with their pipes, and pointers handed out earlier dangle.
    interfaces_.clear();
    for (const UsbInterfaceDescriptor& descriptor : bus_.ConfigurationInterfaces())
        interfaces_.push_back(std::make_unique<UsbInterface>(dispatcher_, bus_, descriptor));
    return status;
}

} // namespace driver::kfw

namespace driver::kfw {

NTSTATUS UsbTargetDevice::FormatControlTransfer(Request& request, const UsbSetupPacket& setup,
                                                uint8_t* buffer) {
    // A transfer with no data stage (length 0) may pass a null buffer.
    if (setup.length > 0 && buffer == nullptr)
        return STATUS_INVALID_PARAMETER;
    controlTarget_.Format(request, UsbTransfer{0, buffer, setup.length, setup});
    return STATUS_SUCCESS;
}

} // namespace driver::kfw
