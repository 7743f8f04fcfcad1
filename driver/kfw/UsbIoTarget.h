#pragma once
// The I/O target behind a pipe or the default control endpoint: a driver
// formats one transfer into a request and sends it. A stopped target refuses
// new requests; the requests already sent stay pending.

#include "driver/kfw/Request.h"
#include "driver/kfw/Usb.h"

#include <optional>

namespace driver::kfw {

class UsbIoTarget {
public:
    UsbIoTarget(Dispatcher& dispatcher, UsbBus& bus) : dispatcher_(dispatcher), bus_(bus) {}
    UsbIoTarget(const UsbIoTarget&) = delete;
    UsbIoTarget& operator=(const UsbIoTarget&) = delete;

    void Format(Request& request, const UsbTransfer& transfer);
    // False when the target is stopped or nothing was formatted; the request then
    // carries the failure and its completion routine does not run.
    bool Send(Request& request);

    void Start();
    void StopLeavingSentPending();
    bool IsStarted() const;

private:
    Dispatcher& dispatcher_;
    UsbBus& bus_;
    bool started_ = true;
    std::optional<UsbTransfer> formatted_;
    Request* formattedFor_ = nullptr;
};

} // namespace driver::kfw
