#pragma once
// A configured pipe and its I/O target: a driver formats a read or write of it
// into a request and sends that. A stopped target refuses new requests; the
// requests already sent stay pending.

#include "driver/kfw/Request.h"
#include "driver/kfw/Usb.h"

#include <optional>

namespace kfw {

class UsbPipe {
public:
    UsbPipe(Dispatcher& dispatcher, UsbBus& bus, UsbPipeInformation info)
        : dispatcher_(dispatcher), bus_(bus), info_(info) {}

    const UsbPipeInformation& Information() const { return info_; }

    NTSTATUS FormatRead(Request& request, uint8_t* buffer, size_t length);
    NTSTATUS FormatWrite(Request& request, uint8_t* buffer, size_t length);
    // False when the target is stopped or nothing was formatted; the request then
    // carries the failure and its completion routine does not run.
    bool Send(Request& request);

    void Start();
    void StopLeavingSentPending();
    bool IsStarted() const;

private:
    Dispatcher& dispatcher_;
    UsbBus& bus_;
    const UsbPipeInformation info_;
    bool started_ = true;
    std::optional<UsbTransfer> formatted_;
    Request* formattedFor_ = nullptr;
};

} // namespace kfw
