#pragma once
// Steps the pump's transfers share: the bulk pipes and the control endpoint
// each keep one request in flight and learn of its end through a flag.

#include "driver/SerialPort.h"

#include <atomic>

namespace driver {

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

// A transfer in flight that has not completed keeps its pipe busy; a stop cancels it.
inline bool AwaitingCompletion(RequestBlock& block, TransferState& state, bool stopping) {
    if (!state.inFlight || state.completed.load(std::memory_order_acquire))
        return false;
    if (stopping)
        block.request->CancelSentRequest();
    return true;
}

// Sends a formatted transfer to a bulk pipe or the control endpoint; false,
// with the request ready again, when it cannot be sent. The flag is cleared
// before the send, since the transfer may complete before Send returns.
template <typename Target> bool SendTransfer(Target& target, RequestBlock& block, TransferState& state) {
    state.completed.store(false, std::memory_order_relaxed);
    if (target.Send(*block.request)) {
        state.inFlight = true;
        return true;
    }
    block.request->Reuse();
    return false;
}

// Once its result is taken, the request is made ready for the next transfer.
inline void EndTransfer(RequestBlock& block, TransferState& state) {
    block.request->Reuse();
    state.inFlight = false;
}

} // namespace driver
