#pragma once
// Steps the pump's transfers share: the bulk pipes and the control endpoint
// each keep one request in flight and learn of its end through a flag.

#include "driver/SerialPort.h"

#include <atomic>

namespace corvane {

// The completion routine sets the flag and wakes the pump. It is installed
// once, when the request is made: the pump sends the request again while a
// routine that has just set the flag may still be running.
inline void SetTransferCompletion(SerialPort& port, kfw::Request& request, std::atomic<bool>& completed) {
    kfw::Event* pumpWake = port.pumpWakeEvent.get();
    request.SetCompletionRoutine([&completed, pumpWake](kfw::Request&) {
        completed.store(true, std::memory_order_release);
        pumpWake->Set();
    });
}

// A request that succeeded can still carry a failed USB status.
inline bool TransferFailed(const kfw::Request& request) {
    return !kfw::NT_SUCCESS(request.Status()) || request.usbdStatus != 0;
}

} // namespace corvane
