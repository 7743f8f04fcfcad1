/*
 * Answers the serial control requests of an open handle. ServiceIoctls empties the control queue
 * on the port thread and either completes a request with the Outcome of a helper or moves it to
 * another queue: line settings go to the pump, event waits stay until an event occurs. The helpers
 * check the buffer length first and then read or change the port's shared state. Changes that
 * affect data flow set the wake events, so the pump and the port thread act on them without
 * waiting for their next round.
 */
#include "driver/SerialControl.h"

#include "driver/SerialPort.h"

#include <algorithm>
#include <cstring>

namespace driver {

using namespace driver::kfw;

namespace {

// A requested queue can't be larger than the ring that holds the bytes.
constexpr uint64_t kLargestQueue = SerialRing::kSize;

void PutWord(std::span<uint8_t> out, size_t offset, uint32_t value) {
    std::memcpy(out.data() + offset, &value, sizeof value);
}

void PutHalf(std::span<uint8_t> out, size_t offset, uint16_t value) {
    std::memcpy(out.data() + offset, &value, sizeof value);
}

// Copying avoids an unaligned access. There is no bounds check here or in the Put helpers, so the
// caller must first have obtained a buffer that reaches offset plus the value's size.
uint32_t WordAt(std::span<const uint8_t> in, size_t offset) {
    uint32_t value;
    std::memcpy(&value, in.data() + offset, sizeof value);
    return value;
}

// The answer to one control request: its status and byte count.
struct Outcome {
    // The defaults are the answer for a control code that no case handles.
    NTSTATUS status = STATUS_INVALID_PARAMETER;
    size_t bytes = 0;
};

// Input records the port takes in and ignores still have to be there in full.
Outcome AcceptInput(Request& request, size_t length) {
    std::span<const uint8_t> in;
    const NTSTATUS status = request.RetrieveInputBuffer(length, &in);
    return {status, NT_SUCCESS(status) ? length : 0};
}

Outcome ZeroOutput(Request& request, size_t length) {
    std::span<uint8_t> out;
    const NTSTATUS status = RetrieveZeroedOutputBuffer(request, length, &out);
    return {status, NT_SUCCESS(status) ? length : 0};
}

Outcome SetQueueSize(SerialPort& port, Request& request) {
    std::span<const uint8_t> in;
    const NTSTATUS status = request.RetrieveInputBuffer(kQueueSizeRecord, &in);
    if (!NT_SUCCESS(status))
        return {status, 0};
    // A size of 0 becomes 1, and a size above the ring's becomes the ring's.
    auto clamp = [](uint32_t size) { return std::clamp<uint64_t>(size, 1, kLargestQueue); };
    port.requestedReceiveSize = clamp(WordAt(in, 0));
    port.requestedTransmitSize = clamp(WordAt(in, 4));
    port.device->GetSystem().DbgPrint("Serial port set the queue size (incoming %zu, outgoing %zu).\n",
                                      static_cast<size_t>(port.requestedReceiveSize),
                                      static_cast<size_t>(port.requestedTransmitSize));
    // Only the requested sizes have changed so far. They become effective at the next
    // SyncInQueueSize or SyncOutQueueSize, for example when a read is taken.
    port.pumpWakeEvent->Set();
    port.portWakeEvent->Set();
    return {STATUS_SUCCESS, kQueueSizeRecord};
}

Outcome SetTimeouts(SerialPort& port, Request& request) {
    std::span<const uint8_t> in;
    const NTSTATUS status = request.RetrieveInputBuffer(kTimeoutsRecord, &in);
    if (!NT_SUCCESS(status))
        return {status, 0};
    // The record is copied as a whole, so the fields of port.timeouts must keep the order and
    // widths of the request's record. A read already in progress keeps its total deadline, but its
    // next interval uses the new value.
    std::memcpy(&port.timeouts, in.data(), kTimeoutsRecord);
    return {STATUS_SUCCESS, kTimeoutsRecord};
}

Outcome GetTimeouts(SerialPort& port, Request& request) {
    std::span<uint8_t> out;
    const NTSTATUS status = RetrieveZeroedOutputBuffer(request, kTimeoutsRecord, &out);
    if (!NT_SUCCESS(status))
        return {status, 0};
    std::memcpy(out.data(), &port.timeouts, kTimeoutsRecord);
    return {STATUS_SUCCESS, kTimeoutsRecord};
}

Outcome GetWaitMask(SerialPort& port, Request& request) {
    std::span<uint8_t> out;
    const NTSTATUS status = RetrieveZeroedOutputBuffer(request, sizeof(uint32_t), &out);
    if (!NT_SUCCESS(status))
        return {status, 0};
    PutWord(out, 0, port.waitMask);
    return {STATUS_SUCCESS, sizeof(uint32_t)};
}

Outcome SetWaitMask(SerialPort& port, Request& request, bool closing) {
    std::span<const uint8_t> in;
    // The input is checked before the old waits are ended, so a request that is too short changes
    // nothing.
    const NTSTATUS status = request.RetrieveInputBuffer(sizeof(uint32_t), &in);
    if (!NT_SUCCESS(status))
        return {status, 0};
    // Waits for the old mask end with nothing seen.
    CompleteWaitMask(port, 0, closing);
    port.waitMask = WordAt(in, 0);
    return {STATUS_SUCCESS, sizeof(uint32_t)};
}

// Ends the current read or write and every one still queued behind it.
template <class Current> void AbortTransfers(Current& current, size_t done, Queue& queue) {
    // The bytes already moved are reported with the cancellation, so the caller knows how far the
    // transfer got.
    if (current.request) {
        current.request->Complete(STATUS_CANCELLED, done);
        current = Current{};
    }
    // Purging a framework queue also stops it from taking requests, so it is started again for
    // those that come after the abort.
    queue.Purge();
    queue.Start();
}

Outcome Purge(SerialPort& port, Request& request) {
    std::span<const uint8_t> in;
    const NTSTATUS status = request.RetrieveInputBuffer(sizeof(uint32_t), &in);
    if (!NT_SUCCESS(status))
        return {status, 0};
    const uint32_t flags = WordAt(in, 0);
    // Each flag acts on its own. Aborting reads leaves the received bytes in the ring, and
    // clearing the ring leaves waiting reads in place.
    if (flags & SERIAL_PURGE_RXABORT)
        AbortTransfers(port.currentRead, port.currentRead.delivered, *port.readQueue);
    if (flags & SERIAL_PURGE_RXCLEAR) {
        port.receiveRing.Discard();
        // The room is the pump's to fill: without a wake it would wait for its next round.
        port.pumpWakeEvent->Set();
    }
    if (flags & SERIAL_PURGE_TXABORT)
        AbortTransfers(port.currentWrite, port.currentWrite.taken, *port.writeQueue);
    // The port thread's next round should follow at once, because the reads and writes it based
    // its waiting time on may be gone.
    port.portWakeEvent->Set();
    return {STATUS_SUCCESS, sizeof(uint32_t)};
}

Outcome GetCommStatus(SerialPort& port, Request& request) {
    std::span<uint8_t> out;
    NTSTATUS status = RetrieveZeroedOutputBuffer(request, kCommStatusRecord, &out);
    if (!NT_SUCCESS(status))
        return {status, 0};
    SyncOutQueueSize(port);
    SyncInQueueSize(port);
    uint64_t readsWant = 0;
    uint64_t writesHold = 0;
    // The queues hold only requests not yet taken up; the current read and write have left them
    // and are added below with just their remaining bytes.
    status = SumPendingLengths(*port.readQueue, &readsWant);
    if (NT_SUCCESS(status))
        status = SumPendingLengths(*port.writeQueue, &writesHold);
    if (!NT_SUCCESS(status))
        return {status, 0};
    if (port.currentRead.request)
        readsWant += port.currentRead.length - port.currentRead.delivered;
    if (port.currentWrite.request)
        writesHold += port.currentWrite.length - port.currentWrite.taken;
    const uint64_t received = port.receiveRing.Used();

    // The error word is cleared by being reported. That happens after the last step that can fail,
    // so a failed query doesn't lose an error.
    PutWord(out, 0, port.errorWord);
    port.errorWord = 0;
    PutWord(out, 4, 0); // hold reasons
    // Bytes that waiting reads will use up aren't shown as available: 100 received with 30 wanted
    // gives 70, and 20 received with 30 wanted gives 0 instead of wrapping.
    PutWord(out, 8, static_cast<uint32_t>(received > readsWant ? received - readsWant : 0));
    // The sum is kept in 64 bits and the field has 32, so a larger total is shown as the largest
    // value that fits.
    PutWord(out, 12, static_cast<uint32_t>(std::min<uint64_t>(writesHold, UINT32_MAX)));
    // End-of-file and wait-for-immediate stay 0.
    return {STATUS_SUCCESS, kCommStatusRecord};
}

Outcome GetProperties(SerialPort& port, Request& request) {
    std::span<uint8_t> out;
    const NTSTATUS status = RetrieveZeroedOutputBuffer(request, kPropertiesRecord, &out);
    if (!NT_SUCCESS(status))
        return {status, 0};
    // The offsets are those of the fixed properties record. Fields that aren't written here, such
    // as the word at offset 8, stay 0 from the cleared buffer.
    PutHalf(out, 0, 64);          // packet length
    PutHalf(out, 2, 2);           // packet version
    PutWord(out, 4, 1);           // service mask: serial
    PutWord(out, 12, 4096);       // largest transmit queue
    PutWord(out, 16, 4096);       // largest receive queue
    PutWord(out, 20, 0x10000000); // largest rate: user-defined
    PutWord(out, 24, 6);          // provider: RS-232
    PutWord(out, 28, 0xCD);       // provider capabilities
    PutWord(out, 32, 0x7F);       // settable parameters
    PutWord(out, 36, 0x1007FFC0); // settable rates: 1200 to 57600 and user-defined
    PutHalf(out, 40, 0x000C);     // settable data bits: 7 and 8
    PutHalf(out, 42, 0x1F05);     // settable stop bits and parity
    // The current sizes are the requested ones, so a program reads back what it set, after
    // clamping, even before the sizes take effect.
    PutWord(out, 44, static_cast<uint32_t>(port.requestedTransmitSize));
    PutWord(out, 48, static_cast<uint32_t>(port.requestedReceiveSize));
    return {STATUS_SUCCESS, kPropertiesRecord};
}

} // namespace

void ServiceIoctls(SerialPort& port, bool closing) {
    RequestPtr request;
    // The queue is drained even when closing, so control requests still get an answer after the
    // device is gone.
    while (NT_SUCCESS(port.controlQueue->RetrieveNextRequest(&request))) {
        if (request->Type() != RequestType::DeviceControl) {
            request->Complete(STATUS_INVALID_PARAMETER, 0);
            continue;
        }
        Outcome outcome;
        switch (request->ioControlCode) {
        case IOCTL_SERIAL_SET_BAUD_RATE:
        case IOCTL_SERIAL_SET_LINE_CONTROL:
        case IOCTL_SERIAL_GET_BAUD_RATE:
        case IOCTL_SERIAL_GET_LINE_CONTROL:
            // They need control transfers, which the pump makes; a queue that
            // takes nothing (no pump running) completes the request itself.
            port.lineControlQueue->Enqueue(std::move(request));
            continue;
        case IOCTL_SERIAL_WAIT_ON_MASK:
            // Completed when an event in the mask occurs.
            port.waitQueue->Enqueue(std::move(request));
            // ServeHandle starts with effective sizes of 0. A program that waits for data before
            // its first read would leave the receive size there if it weren't adopted here.
            SyncOutQueueSize(port);
            SyncInQueueSize(port);
            // An event may have been noted before this wait was queued, so the check is made now
            // and not left to the next round.
            SignalWaitEvents(port, closing);
            // The request has been moved to another queue, so the common completion below must be
            // skipped; the pointer no longer holds it.
            continue;
        case IOCTL_SERIAL_SET_QUEUE_SIZE:
            outcome = SetQueueSize(port, *request);
            break;
        case IOCTL_SERIAL_SET_BREAK_ON:
        case IOCTL_SERIAL_SET_BREAK_OFF:
        case IOCTL_SERIAL_SET_DTR:
        case IOCTL_SERIAL_CLR_DTR:
        case IOCTL_SERIAL_SET_RTS:
        case IOCTL_SERIAL_CLR_RTS:
            outcome = {STATUS_SUCCESS, 0}; // no modem lines or break on this adapter
            break;
        case IOCTL_SERIAL_SET_TIMEOUTS:
            outcome = SetTimeouts(port, *request);
            break;
        case IOCTL_SERIAL_GET_TIMEOUTS:
            outcome = GetTimeouts(port, *request);
            break;
        case IOCTL_SERIAL_GET_WAIT_MASK:
            outcome = GetWaitMask(port, *request);
            break;
        case IOCTL_SERIAL_SET_WAIT_MASK:
            outcome = SetWaitMask(port, *request, closing);
            break;
        case IOCTL_SERIAL_PURGE:
            outcome = Purge(port, *request);
            break;
        case IOCTL_SERIAL_GET_CHARS:
            // The port keeps no special characters, so a get reports zeros and the matching set
            // only checks its length. The handflow requests are treated the same way.
            outcome = ZeroOutput(*request, kCharsRecord);
            break;
        case IOCTL_SERIAL_SET_CHARS:
            outcome = AcceptInput(*request, kCharsRecord);
            break;
        case IOCTL_SERIAL_GET_HANDFLOW:
            outcome = ZeroOutput(*request, kHandflowRecord);
            break;
        case IOCTL_SERIAL_SET_HANDFLOW:
            outcome = AcceptInput(*request, kHandflowRecord);
            break;
        case IOCTL_SERIAL_GET_MODEMSTATUS:
        case IOCTL_SERIAL_CONFIG_SIZE:
            outcome = ZeroOutput(*request, sizeof(uint32_t));
            break;
        case IOCTL_SERIAL_GET_COMMSTATUS:
            outcome = GetCommStatus(port, *request);
            break;
        case IOCTL_SERIAL_GET_PROPERTIES:
            outcome = GetProperties(port, *request);
            break;
        default:
            break;
        }
        request->Complete(outcome.status, outcome.bytes);
    }
}

} // namespace driver
