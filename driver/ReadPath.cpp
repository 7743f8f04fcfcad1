/*
 * Moves received bytes from the ring into read requests. ServiceReads runs on the port thread,
 * keeps one current read in the port and completes it when it is full, timed out, cancelled or
 * closing; its return value tells the thread how long it may sleep. EvtIrpPreprocessRead is a
 * shortcut that answers a read straight from the ring when no other read is ahead of it. Both work
 * under the port lock.
 */
#include "driver/SerialPort.h"

#include "driver/DeviceContext.h"

#include <algorithm>

namespace driver {

using namespace driver::kfw;

namespace {

// The serial total time-out of a read, with the two settings that mean
// something else: none at all, or the constant alone.
uint64_t ReadTotalDeadline(const SerialTimeouts& t, size_t length, uint64_t now) {
    const uint32_t multiplier = t.readTotalTimeoutMultiplier;
    const uint32_t constant = t.readTotalTimeoutConstant;
    // With both values 0, a maximal interval means "return at once with what is there", so the
    // deadline is now. Any other interval leaves the read without a total limit.
    if (multiplier == 0 && constant == 0)
        return t.readIntervalTimeout == kMaxTimeout ? now : kNoDeadline;
    // Here the multiplier is a marker and not a factor: with a constant of 500 the read ends after
    // 500 ms whatever its length.
    if (multiplier == kMaxTimeout && constant >= 1 && constant <= kMaxTimeout - 1)
        return now + constant;
    return TotalDeadline(multiplier, constant, length, now);
}

void TakeNextRead(SerialPort& port, RequestPtr request) {
    std::span<uint8_t> buffer;
    const NTSTATUS status = request->RetrieveOutputBuffer(1, &buffer);
    if (!NT_SUCCESS(status)) {
        request->Complete(status, 0);
        return;
    }
    SyncInQueueSize(port);
    CurrentRead& read = port.currentRead;
    read.request = std::move(request);
    read.buffer = buffer;
    read.length = buffer.size();
    read.delivered = 0;
    port.receiveEventReported = false;
    // The interval clock starts only with the first bytes moved, so until then just the total
    // deadline can end the read.
    read.intervalDeadline = kNoDeadline;
    read.totalDeadline = ReadTotalDeadline(port.timeouts, read.length, GetTickMs(port));
}

} // namespace

uint64_t ServiceReads(SerialPort& port, bool closing) {
    bool moved = false;
    uint64_t untilDeadline = kNoDeadline;
    CurrentRead& read = port.currentRead;
    for (;;) {
        if (!read.request) {
            RequestPtr next;
            if (!NT_SUCCESS(port.readQueue->RetrieveNextRequest(&next))) {
                // Bytes that no read is waiting for raise the receive event once. The flag stays
                // set until a later read is taken, so the same data isn't announced on every
                // round.
                if (port.receiveRing.Used() > 0 && !port.receiveEventReported) {
                    port.receiveEventReported = true;
                    port.eventsOccurred |= SERIAL_EV_RXCHAR;
                    SignalWaitEvents(port, closing);
                }
                break;
            }
            TakeNextRead(port, std::move(next));
            continue;
        }

        const uint64_t now = GetTickMs(port);
        const size_t count = std::min<uint64_t>(read.length - read.delivered, port.receiveRing.Used());
        if (count > 0) {
            port.receiveRing.Take(read.buffer.data() + read.delivered, count);
            read.delivered += count;
            moved = true;
            const uint32_t interval = port.timeouts.readIntervalTimeout;
            // Each arrival restarts the interval. If 4 of 10 bytes arrive at 1000 with an interval
            // of 50, the deadline is 1050 and the read then ends with 4 bytes. A maximal interval
            // ends it as soon as some bytes have been moved.
            read.intervalDeadline = interval == 0             ? kNoDeadline
                                    : interval == kMaxTimeout ? now
                                                              : now + interval;
        }
        const uint64_t deadline = std::min(read.intervalDeadline, read.totalDeadline);
        const NTSTATUS status =
            TransferOutcome(read.delivered == read.length, deadline, now, *read.request, closing);
        if (status == STATUS_PENDING) {
            // The subtraction can't go below zero: a deadline already reached would have given
            // STATUS_TIMEOUT instead of STATUS_PENDING.
            untilDeadline = deadline == kNoDeadline ? kNoDeadline : deadline - now;
            break;
        }
        read.request->Complete(status, read.delivered);
        read = CurrentRead{};
    }
    if (moved)
        port.pumpWakeEvent->Set(); // room for more bulk IN data
    return untilDeadline;
}

void EvtIrpPreprocessRead(Device& device, RequestPtr request) {
    SerialPort& port = device.Context<DEVICE_CONTEXT>().port;
    std::unique_lock lock(*port.lock);
    const Queue::State queue = port.readQueue->GetState();
    const size_t length = request->ReadLength();
    // The shortcut needs an idle, running queue, so this read can't overtake an earlier one, and
    // enough bytes to fill it completely. A partly fillable read goes through the queue, where the
    // time-outs apply.
    if (request->hasSystemBuffer && request->minorFunction == 0 && request->byteOffset == 0 &&
        queue.accepting && queue.dispatching && queue.queued == 0 && queue.driverOwned == 0 &&
        !queue.heldByPower && port.receiveRing.Used() >= length) {
        port.receiveRing.Take(request->output.data(), length);
        // These three steps repeat what the queued path does for a read: adopt the queue size,
        // allow the next receive event and tell the pump that there is room.
        SyncInQueueSize(port);
        port.receiveEventReported = false;
        port.pumpWakeEvent->Set();
        // The lock is released before the request is completed, and likewise before it is passed
        // on below.
        lock.unlock();
        request->Complete(STATUS_SUCCESS, length);
        return;
    }
    lock.unlock();
    device.DispatchPreprocessed(std::move(request));
}

} // namespace driver
