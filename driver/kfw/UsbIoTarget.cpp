/*
 * Sends transfers in two steps: Format stores one transfer and the request it is for, and Send
 * takes it out and submits it to the bus. There is a single slot per target, so a second Format
 * replaces an unsent first, and each successful Send needs a new Format.
 */
#include "driver/kfw/UsbIoTarget.h"

namespace driver::kfw {

void UsbIoTarget::Format(Request& request, const UsbTransfer& transfer) {
    std::lock_guard lock(dispatcher_.Mutex());
    formatted_ = transfer;
    formattedFor_ = &request;
}

bool UsbIoTarget::Send(Request& request) {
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
    // Submitted unlocked because the bus may complete the request at once, and completion takes
    // the dispatcher's mutex.
    bus_.Submit(request, transfer);
    return true;
}

void UsbIoTarget::Start() {
    std::lock_guard lock(dispatcher_.Mutex());
    started_ = true;
}

void UsbIoTarget::StopLeavingSentPending() {
    std::lock_guard lock(dispatcher_.Mutex());
    started_ = false;
}

bool UsbIoTarget::IsStarted() const {
    std::lock_guard lock(dispatcher_.Mutex());
    return started_;
}

} // namespace driver::kfw
