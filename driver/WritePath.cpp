/*
 * Moves write requests from the queue into the transmit ring, one at a time and in queue order.
 * ServiceWrites loops until the queue yields nothing or the current write stays pending. Progress
 * lives in port.currentWrite, so the next call goes on where this one stopped. The result is the
 * time left until that write's deadline, or kNoDeadline.
 */
#include "driver/SerialPort.h"

#include <algorithm>

namespace driver {

using namespace driver::kfw;

namespace {

// A write with neither the multiplier nor the constant set waits without end.
uint64_t WriteDeadline(const SerialTimeouts& t, size_t length, uint64_t now) {
    if (t.writeTotalTimeoutMultiplier == 0 && t.writeTotalTimeoutConstant == 0)
        return kNoDeadline;
    return TotalDeadline(t.writeTotalTimeoutMultiplier, t.writeTotalTimeoutConstant, length, now);
}

void TakeNextWrite(SerialPort& port, RequestPtr request) {
    SyncOutQueueSize(port);
    std::span<const uint8_t> buffer;
    const NTSTATUS status = request->RetrieveInputBuffer(1, &buffer);
    if (!NT_SUCCESS(status)) {
        request->Complete(status, 0);
        return;
    }
    CurrentWrite& write = port.currentWrite;
    // The buffer is a view obtained from the request, so currentWrite keeps both together until
    // completion.
    write.request = std::move(request);
    write.buffer = buffer;
    write.length = buffer.size();
    write.taken = 0;
    // Taking a write re-arms the empty report, so an idle port raises SERIAL_EV_TXEMPTY once and
    // not on every call.
    port.transmitEmptyReported = false;
    write.deadline = WriteDeadline(port.timeouts, write.length, GetTickMs(port));
}

} // namespace

uint64_t ServiceWrites(SerialPort& port, bool closing) {
    bool copied = false;
    uint64_t untilDeadline = kNoDeadline;
    CurrentWrite& write = port.currentWrite;
    for (;;) {
        if (!write.request) {
            RequestPtr next;
            if (!NT_SUCCESS(port.writeQueue->RetrieveNextRequest(&next))) {
                if (port.transmitRing.Used() == 0 && !port.transmitEmptyReported) {
                    port.transmitEmptyReported = true;
                    port.eventsOccurred |= SERIAL_EV_TXEMPTY;
                    SignalWaitEvents(port, closing);
                }
                break;
            }
            TakeNextWrite(port, std::move(next));
            continue;
        }

        // The ring takes bytes while it holds fewer than the effective transmit size.
        const uint64_t limit = std::min<uint64_t>(SerialRing::kSize, port.effectiveTransmitSize.load());
        const uint64_t used = port.transmitRing.Used();
        // With a limit of 100, 90 used and 25 bytes left, 10 are copied and 15 wait. Testing used
        // < limit first keeps the unsigned subtraction from wrapping when the limit has dropped
        // below what the ring holds.
        const size_t count = used < limit ? std::min<uint64_t>(write.length - write.taken, limit - used) : 0;
        if (count > 0) {
            port.transmitRing.Put(write.buffer.data() + write.taken, count);
            write.taken += count;
            copied = true;
        }
        const uint64_t now = GetTickMs(port);
        // A write succeeds once in the ring, before its bytes reach the device.
        const NTSTATUS status =
            TransferOutcome(write.taken == write.length, write.deadline, now, *write.request, closing);
        if (status == STATUS_PENDING) {
            untilDeadline = write.deadline == kNoDeadline ? kNoDeadline : write.deadline - now;
            break;
        }
        write.request->Complete(status, write.taken);
        // The reset follows completion, which still reads write.taken. The empty request makes the
        // next pass fetch from the queue.
        write = CurrentWrite{};
    }
    if (copied)
        port.pumpWakeEvent->Set();
    return untilDeadline;
}

} // namespace driver
