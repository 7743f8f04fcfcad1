/*
 * Holds the bookkeeping that the read, write and status code share: adopting requested queue
 * sizes, computing deadlines, choosing how a transfer ends and adding up queued lengths.
 */
#include "driver/SerialPort.h"

#include <algorithm>

namespace driver {

using namespace driver::kfw;

void SyncInQueueSize(SerialPort& port) {
    if (port.effectiveReceiveSize.load() == port.requestedReceiveSize)
        return;
    port.effectiveReceiveSize = port.requestedReceiveSize;
    // Both threads are woken only on a real change, since a new size can alter what either of them
    // may do next.
    port.pumpWakeEvent->Set();
    port.portWakeEvent->Set();
}

void SyncOutQueueSize(SerialPort& port) {
    if (port.effectiveTransmitSize.load() == port.requestedTransmitSize)
        return;
    port.effectiveTransmitSize = port.requestedTransmitSize;
    port.pumpWakeEvent->Set();
    port.portWakeEvent->Set();
}

uint64_t TotalDeadline(uint32_t multiplier, uint32_t constant, size_t length, uint64_t now) {
    // Capping length and sum keeps the 64-bit arithmetic from wrapping. A multiplier of 10 and a
    // constant of 100 for 20 bytes give now + 300 ms.
    const uint64_t units = std::min<uint64_t>(length, kMaxTimeout);
    return now + std::min<uint64_t>(uint64_t{multiplier} * units + constant, kMaxTimeout);
}

NTSTATUS TransferOutcome(bool allDone, uint64_t deadline, uint64_t now, const Request& request,
                         bool closing) {
    // The order decides ties: a transfer that is complete succeeds even past its deadline, and a
    // time-out comes before a cancel or a close.
    if (allDone)
        return STATUS_SUCCESS;
    if (deadline != kNoDeadline && now >= deadline)
        return STATUS_TIMEOUT;
    if (request.IsCanceled())
        return STATUS_CANCELLED;
    if (closing)
        return STATUS_DELETE_PENDING;
    return STATUS_PENDING;
}

NTSTATUS SumPendingLengths(Queue& queue, uint64_t* total) {
    for (;;) {
        uint64_t sum = 0;
        RequestPtr previous;
        for (;;) {
            RequestPtr found;
            // Each search continues after the previous request, whose reference is held until the
            // next one is found. Starting again also resets the sum, so nothing is counted twice.
            const NTSTATUS status = queue.FindRequest(previous.get(), &found);
            if (status == STATUS_NO_MORE_ENTRIES) {
                *total = sum;
                return STATUS_SUCCESS;
            }
            if (status == STATUS_NOT_FOUND)
                break; // the request went while we walked: start again
            if (!NT_SUCCESS(status)) {
                *total = 0;
                return status;
            }
            sum += found->Type() == RequestType::Read ? found->ReadLength() : found->WriteLength();
            previous = std::move(found);
        }
    }
}

} // namespace driver
