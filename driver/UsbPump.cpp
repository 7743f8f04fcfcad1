#include "driver/SerialPort.h"
#include "driver/TransferSteps.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace driver {

using namespace driver::kfw;

namespace {

constexpr uint64_t kPumpWaitMs = 5000;
constexpr uint64_t kRetryPauseMs = 100;
// Room for one more full transfer is kept in the receive ring.
constexpr uint64_t kReceiveRoomThreshold = SerialRing::kSize - kTransferBufferSize;

// A failed transfer is tried again after a pause, so a failing device does not
// keep the pump spinning. A command cuts the pause short: a stop must not wait
// for a device that keeps failing.
void PauseBeforeRetry(SerialPort& port) {
    port.pumpMailbox.requestEvent->Wait(kRetryPauseMs);
}

// What sets one bulk pipe apart from the other; the pump's step is the same for both.
struct BulkDirection {
    // Takes what a finished transfer moved, never more than was asked.
    std::function<void(size_t count)> takeResult;
    // The length of the next transfer, with its bytes in the buffer for a
    // write, or nothing when the pipe is to rest.
    std::function<std::optional<size_t>()> nextLength;
    NTSTATUS (UsbPipe::*format)(Request& request, uint8_t* buffer, size_t length);
};

// A transfer in flight keeps the pipe busy (true); a finished one hands its
// result on, or, when it failed, is tried again after a pause (a failed write
// keeps its bytes in the ring); then, unless stopping, the next is sent.
bool PumpBulk(SerialPort& port, UsbPipe& pipe, RequestBlock& block, BulkTransferState& state, bool stopping,
              const BulkDirection& direction) {
    if (AwaitingCompletion(block, state, stopping))
        return true;
    if (state.inFlight) {
        if (TransferFailed(*block.request)) {
            // A transfer cancelled by a stop is expected: no pause then.
            if (!stopping)
                PauseBeforeRetry(port);
        } else {
            // A device that reports more than was asked gets no further than the transfer's length.
            direction.takeResult(std::min<size_t>(block.request->Information(), state.bytesAsked));
        }
        EndTransfer(block, state);
    }
    if (stopping)
        return false;
    const std::optional<size_t> length = direction.nextLength();
    if (!length)
        return false;
    state.bytesAsked = *length;
    if (!NT_SUCCESS((pipe.*direction.format)(*block.request, block.buffer512, state.bytesAsked)))
        return false;
    return SendTransfer(pipe, block, state);
}

} // namespace

uint32_t SendMailboxCommand(PumpMailbox& mailbox, uint32_t command, void* data) {
    std::lock_guard lock(*mailbox.lock);
    mailbox.command = command;
    mailbox.data = data;
    mailbox.busy = true;
    mailbox.requestEvent->Set();
    mailbox.doneEvent->Wait(std::nullopt);
    const uint32_t result = mailbox.result;
    mailbox.busy = false;
    mailbox.doneEvent->Clear();
    return result;
}

void UsbPumpThread(SerialPort& port) {
    if (!WaitForThreadStart(port, *port.pumpStartedEvent))
        return;
    PumpMailbox& mailbox = port.pumpMailbox;
    for (;;) {
        if (Event::WaitAny({port.terminateEvent.get(), mailbox.requestEvent.get()}, std::nullopt) == 0)
            return;
        if (mailbox.command == PUMP_COMMAND_START) {
            port.pumpUsb = *static_cast<UsbHandles*>(mailbox.data);
            RunUsbPump(port);
            port.pumpUsb = UsbHandles{};
        } else {
            // Only a start is expected here; answer anything else so its sender goes on.
            mailbox.result = 0;
            mailbox.requestEvent->Clear();
            mailbox.doneEvent->Set();
        }
    }
}

void RunUsbPump(SerialPort& port) {
    PumpMailbox& mailbox = port.pumpMailbox;
    port.lineControlQueue->Start();
    // The adapter may have been set up afresh while it was away.
    port.lineCoding.valid = false;
    mailbox.result = 0;
    mailbox.requestEvent->Clear();
    mailbox.doneEvent->Set();
    port.portWakeEvent->Set();

    bool stopping = false;
    bool removed = false;
    for (;;) {
        const bool winding = stopping || removed;
        const bool controlBusy = ServiceLineControl(port, winding);
        const bool inBusy = PumpBulkIn(port, winding);
        const bool outBusy = PumpBulkOut(port, winding);
        if (stopping && !controlBusy && !inBusy && !outBusy)
            break;
        if (stopping) {
            port.pumpWakeEvent->Wait(kPumpWaitMs);
        } else if (removed) {
            const NTSTATUS woken =
                Event::WaitAny({mailbox.requestEvent.get(), port.pumpWakeEvent.get()}, kPumpWaitMs);
            stopping = woken == 0 && mailbox.command == PUMP_COMMAND_STOP;
        } else {
            const NTSTATUS woken = Event::WaitAny(
                {port.deviceRemovedEvent.get(), mailbox.requestEvent.get(), port.pumpWakeEvent.get()},
                kPumpWaitMs);
            removed = woken == 0;
            stopping = woken == 1 && mailbox.command == PUMP_COMMAND_STOP;
        }
    }

    port.lineControlQueue->Purge();
    // Data not yet sent is dropped with the stop.
    port.transmitRing.Discard();
    port.portWakeEvent->Set();
    mailbox.result = 0;
    mailbox.requestEvent->Clear();
    mailbox.doneEvent->Set();
}

bool PumpBulkIn(SerialPort& port, bool stopping) {
    const BulkDirection in{
        .takeResult =
            [&port](size_t count) {
                port.receiveRing.Put(port.bulkInBlock.buffer512, count);
                port.portWakeEvent->Set();
            },
        .nextLength = [&port]() -> std::optional<size_t> {
            const uint64_t used = port.receiveRing.Used();
            if (used > kReceiveRoomThreshold || used >= port.effectiveReceiveSize.load())
                return std::nullopt;
            // Preparing the hardware already clamps the packet size; this only guards the buffer.
            return std::min<size_t>(port.pumpUsb.bulkInMaxPacketSize, kTransferBufferSize);
        },
        .format = &UsbPipe::FormatRead,
    };
    return PumpBulk(port, *port.pumpUsb.bulkInPipe, port.bulkInBlock, port.bulkIn, stopping, in);
}

bool PumpBulkOut(SerialPort& port, bool stopping) {
    const BulkDirection out{
        .takeResult =
            [&port](size_t count) {
                // Only what the device took leaves the ring; the rest goes in the next transfer.
                if (count == 0)
                    return;
                port.transmitRing.Advance(count);
                port.portWakeEvent->Set();
            },
        .nextLength = [&port]() -> std::optional<size_t> {
            const uint64_t used = port.transmitRing.Used();
            if (used == 0)
                return std::nullopt;
            const size_t count =
                std::min<uint64_t>({used, port.pumpUsb.bulkOutMaxPacketSize, kTransferBufferSize});
            port.transmitRing.Peek(port.bulkOutBlock.buffer512, count);
            return count;
        },
        .format = &UsbPipe::FormatWrite,
    };
    return PumpBulk(port, *port.pumpUsb.bulkOutPipe, port.bulkOutBlock, port.bulkOut, stopping, out);
}

} // namespace driver
