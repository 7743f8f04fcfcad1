#include "driver/SerialControl.h"

#include "driver/SerialPort.h"

#include <cstring>

namespace corvane {

using namespace kfw;

namespace {

constexpr size_t kTimeoutsSize = 5 * sizeof(uint32_t);

void SetTimeouts(SerialPort& port, Request& request, NTSTATUS* status, size_t* bytes) {
    std::span<const uint8_t> in;
    *status = request.RetrieveInputBuffer(kTimeoutsSize, &in);
    if (!NT_SUCCESS(*status))
        return;
    std::memcpy(&port.timeouts, in.data(), kTimeoutsSize);
    *bytes = kTimeoutsSize;
}

void GetTimeouts(SerialPort& port, Request& request, NTSTATUS* status, size_t* bytes) {
    std::span<uint8_t> out;
    *status = request.RetrieveOutputBuffer(kTimeoutsSize, &out);
    if (!NT_SUCCESS(*status))
        return;
    std::memcpy(out.data(), &port.timeouts, kTimeoutsSize);
    *bytes = kTimeoutsSize;
}

} // namespace

void ServiceIoctls(SerialPort& port, bool closing) {
    RequestPtr request;
    while (NT_SUCCESS(port.controlQueue->RetrieveNextRequest(&request))) {
        if (request->Type() != RequestType::DeviceControl) {
            request->Complete(STATUS_INVALID_PARAMETER, 0);
            continue;
        }
        NTSTATUS status = STATUS_INVALID_PARAMETER;
        size_t bytes = 0;
        switch (request->ioControlCode) {
        case IOCTL_SERIAL_SET_TIMEOUTS:
            SetTimeouts(port, *request, &status, &bytes);
            break;
        case IOCTL_SERIAL_GET_TIMEOUTS:
            GetTimeouts(port, *request, &status, &bytes);
            break;
        case IOCTL_SERIAL_GET_WAIT_MASK: {
            std::span<uint8_t> out;
            status = request->RetrieveOutputBuffer(sizeof(uint32_t), &out);
            if (NT_SUCCESS(status)) {
                std::memcpy(out.data(), &port.waitMask, sizeof(uint32_t));
                bytes = sizeof(uint32_t);
            }
            break;
        }
        case IOCTL_SERIAL_SET_WAIT_MASK: {
            std::span<const uint8_t> in;
            status = request->RetrieveInputBuffer(sizeof(uint32_t), &in);
            if (NT_SUCCESS(status)) {
                CompleteWaitMask(port, 0, closing);
                std::memcpy(&port.waitMask, in.data(), sizeof(uint32_t));
                bytes = sizeof(uint32_t);
            }
            break;
        }
        case IOCTL_SERIAL_WAIT_ON_MASK:
            // Completed when an event in the mask occurs.
            port.waitQueue->Enqueue(std::move(request));
            SyncOutQueueSize(port);
            SyncInQueueSize(port);
            SignalWaitEvents(port, closing);
            continue;
        default:
            break;
        }
        request->Complete(status, bytes);
    }
}

} // namespace corvane
