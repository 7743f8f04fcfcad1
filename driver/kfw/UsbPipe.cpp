/*
 * Checks a transfer's direction against the pipe's endpoint before formatting it on the pipe's own
 * target. On a mismatch nothing is formatted, so a transfer formatted earlier stays in place.
 */
#include "driver/kfw/UsbPipe.h"

namespace driver::kfw {

NTSTATUS UsbPipe::FormatRead(Request& request, uint8_t* buffer, size_t length) {
    if (!info_.IsIn())
        return STATUS_INVALID_DEVICE_REQUEST;
    target_.Format(request, UsbTransfer{info_.endpointAddress, buffer, length, std::nullopt});
    return STATUS_SUCCESS;
}

NTSTATUS UsbPipe::FormatWrite(Request& request, uint8_t* buffer, size_t length) {
    if (info_.IsIn())
        return STATUS_INVALID_DEVICE_REQUEST;
    target_.Format(request, UsbTransfer{info_.endpointAddress, buffer, length, std::nullopt});
    return STATUS_SUCCESS;
}

} // namespace driver::kfw
