#pragma once
// A configured pipe and its I/O target: a driver formats a read or write of it
// into a request and sends that.

#include "driver/kfw/UsbIoTarget.h"

namespace driver::kfw {

class UsbPipe {
public:
    UsbPipe(Dispatcher& dispatcher, UsbBus& bus, UsbPipeInformation info)
        : target_(dispatcher, bus), info_(info) {}

    const UsbPipeInformation& Information() const { return info_; }

    NTSTATUS FormatRead(Request& request, uint8_t* buffer, size_t length);
    NTSTATUS FormatWrite(Request& request, uint8_t* buffer, size_t length);
    bool Send(Request& request) { return target_.Send(request); }

    void Start() { target_.Start(); }
    void StopLeavingSentPending() { target_.StopLeavingSentPending(); }
    bool IsStarted() const { return target_.IsStarted(); }

private:
    UsbIoTarget target_;
    const UsbPipeInformation info_;
};

} // namespace driver::kfw
