#include "driver/kfw/UsbPipe.h"

namespace kfw {

NTSTATUS UsbPipe::FormatRead(Request& request, uint8_t* buffer, size_t length) {
    if (!info_.IsIn())
        return STATUS_INVALID_DEVICE_REQUEST;
    std::lock_guard lock(dispatcher_.Mutex());
    formatted_ = UsbTransfer{info_.endpointAddress, buffer, length};
    formattedFor_ = &request;
    return STATUS_SUCCESS;
}

NTSTATUS UsbPipe::FormatWrite(Request& request, uint8_t* buffer, size_t length) {
    if (info_.IsIn())
        return STATUS_INVALID_DEVICE_REQUEST;
    std::lock_guard lock(dispatcher_.Mutex());
    formatted_ = UsbTransfer{info_.endpointAddress, buffer, length};
    formattedFor_ = &request;
    return STATUS_SUCCESS;
}

bool UsbPipe::Send(Request& request) {
    UsbTransfer transfer;
    {
        std::lock_guard lock(dispatcher_.Mutex());
        if (!formatted_ || formattedFor_ != &request || !started_) {
            request.status_ = started_ ? STATUS_INVALID_PARAMETER : STATUS_INVALID_DEVICE_STATE;
            return false;
        }
        transfer = *formatted_;
        formatted_.reset();
        formattedFor_ = nullptr;
        request.cancelSent_ = [this, &request] { bus_.CancelTransfer(request); };
    }
    bus_.Submit(request, transfer);
    return true;
}

void UsbPipe::Start() {
    std::lock_guard lock(dispatcher_.Mutex());
    started_ = true;
}

void UsbPipe::StopLeavingSentPending() {
    std::lock_guard lock(dispatcher_.Mutex());
    started_ = false;
}

bool UsbPipe::IsStarted() const {
    std::lock_guard lock(dispatcher_.Mutex());
    return started_;
}

} // namespace kfw
