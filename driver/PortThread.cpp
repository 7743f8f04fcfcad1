/*
 * Runs the thread that owns the port while a handle is open. PortThread waits for an open request,
 * then ServeHandle resets the per-handle state and loops over control requests, wait events, reads
 * and writes. The port lock is held during each round and released only while waiting for the next
 * event or deadline. After the loop it signals the end of service, which the file cleanup callback
 * waits for.
 */
#include "driver/SerialPort.h"

#include <algorithm>

namespace driver {

using namespace driver::kfw;

namespace {
constexpr uint64_t kLongestPortWaitMs = 2000;
}

void PortThread(SerialPort& port) {
    if (!WaitForThreadStart(port, *port.serviceStartedEvent))
        return;
    for (;;) {
        RequestPtr request;
        if (!NT_SUCCESS(port.openQueue->RetrieveNextRequest(&request))) {
            // The terminate event is first in the list, so index 0 ends the thread; a wake only
            // leads to another look at the queue.
            if (Event::WaitAny({port.terminateEvent.get(), port.portWakeEvent.get()}, std::nullopt) == 0)
                return;
            continue;
        }
        if (request->Type() != RequestType::Create) {
            request->Complete(STATUS_INVALID_PARAMETER, 0);
            continue;
        }
        // Both events are cleared before the open completes. Otherwise a close left over from the
        // last handle would end this one, or its cleanup would return too early.
        port.fileClosedEvent->Clear();
        port.serviceEndedEvent->Clear();
        ServeHandle(port, std::move(request));
    }
}

void ServeHandle(SerialPort& port, RequestPtr openRequest) {
    std::unique_lock lock(*port.lock);
    port.eventsOccurred = 0;
    port.waitMask = 0;
    // What arrived before the open is not this handle's.
    port.receiveRing.Discard();
    port.receiveEventReported = false;
    port.transmitEmptyReported = false;
    port.currentRead = CurrentRead{};
    port.currentWrite = CurrentWrite{};
    // A size of 0 marks the port as not yet in use; the requested sizes replace it when
    // SyncInQueueSize or SyncOutQueueSize is called.
    port.effectiveReceiveSize = 0;
    port.effectiveTransmitSize = 0;
    port.requestedReceiveSize = kDefaultQueueSize;
    port.requestedTransmitSize = kDefaultQueueSize;
    port.pumpWakeEvent->Set();
    openRequest->Complete(STATUS_SUCCESS, 0);

    bool fileClosed = false;
    bool deviceRemoved = false;
    for (;;) {
        const bool closing = fileClosed || deviceRemoved;
        ServiceIoctls(port, closing);
        SignalWaitEvents(port, closing);
        const uint64_t readWait = ServiceReads(port, closing);
        const uint64_t writeWait = ServiceWrites(port, closing);
        // The check comes after the services, so they run once more with closing set and finish
        // what is outstanding before the loop ends.
        if (fileClosed)
            break;
        const uint64_t timeout = std::min({readWait, writeWait, kLongestPortWaitMs});
        lock.unlock();
        if (!deviceRemoved) {
            // The result is the index of the event that fired. A time-out matches neither index
            // and just starts another round, at the latest after 2000 ms.
            const NTSTATUS woken = Event::WaitAny(
                {port.deviceRemovedEvent.get(), port.fileClosedEvent.get(), port.portWakeEvent.get()},
                timeout);
            deviceRemoved = woken == 0;
            fileClosed = woken == 1;
        } else {
            // Once the removal is known its event is left out of the wait, so the close moves from
            // index 1 to index 0.
            fileClosed = Event::WaitAny({port.fileClosedEvent.get(), port.portWakeEvent.get()}, timeout) == 0;
        }
        lock.lock();
    }

    port.effectiveReceiveSize = 0;
    port.effectiveTransmitSize = 0;
    port.pumpWakeEvent->Set();
    if (port.currentRead.request)
        port.currentRead.request->Complete(STATUS_DELETE_PENDING, port.currentRead.delivered);
    if (port.currentWrite.request)
        port.currentWrite.request->Complete(STATUS_DELETE_PENDING, port.currentWrite.taken);
    port.currentRead = CurrentRead{};
    port.currentWrite = CurrentWrite{};
    port.serviceEndedEvent->Set();
}

} // namespace driver
