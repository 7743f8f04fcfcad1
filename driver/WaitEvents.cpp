/*
 * Finishes queued wait-mask requests when an event in the port's mask has occurred or the port is
 * closing. Event bits stay in eventsOccurred until a queued request was found, so an event with no
 * wait queued remains pending.
 */
#include "driver/SerialPort.h"

#include <cstring>

namespace driver {

using namespace driver::kfw;

void SignalWaitEvents(SerialPort& port, bool closing) {
    const uint32_t pending = port.waitMask & port.eventsOccurred;
    if (pending == 0 && !closing)
        return;
    // With waitMask 0x5 and eventsOccurred 0x6, pending is 0x4. Once a request was found,
    // eventsOccurred keeps 0x2.
    if (CompleteWaitMask(port, pending, closing))
        port.eventsOccurred &= ~pending;
}

bool CompleteWaitMask(SerialPort& port, uint32_t mask, bool closing) {
    bool found = false;
    RequestPtr wait;
    while (NT_SUCCESS(port.waitQueue->RetrieveNextRequest(&wait))) {
        found = true;
        std::span<uint8_t> buffer;
        const NTSTATUS status = wait->RetrieveOutputBuffer(sizeof(uint32_t), &buffer);
        if (!NT_SUCCESS(status)) {
            wait->Complete(status, 0);
            continue;
        }
        const uint32_t reported = closing ? 0 : mask;
        std::memcpy(buffer.data(), &reported, sizeof reported);
        wait->Complete(closing ? STATUS_DELETE_PENDING : STATUS_SUCCESS, sizeof reported);
    }
    return found;
}

} // namespace driver
