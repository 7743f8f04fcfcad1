/*
 * Answers the baud rate and line control requests by reading and writing the adapter's CDC line
 * coding over control transfers. ServiceLineControl takes one request at a time from its queue and
 * drives a small state machine that is called again whenever a transfer may have finished. A set
 * request first makes sure the current coding is cached, changes its own fields and then writes
 * all seven bytes back. The cache, the step and the transfer state live in the port, so each call
 * resumes where the last one returned STATUS_PENDING.
 */
#include "driver/SerialControl.h"
#include "driver/SerialPort.h"
#include "driver/TransferSteps.h"

#include <cstring>

namespace driver {

using namespace driver::kfw;

namespace {

// The low five bits of a USB request type name the recipient: 0xA1 & 0x1F is 1, an interface.
constexpr uint8_t kRecipientMask = 0x1F;
constexpr uint8_t kRecipientInterface = 0x01;

void CodingToWire(const LineCoding& coding, uint8_t* wire) {
    // The rate goes out lowest byte first, whatever the host's byte order: 115200 is 0x0001C200
    // and becomes 00 C2 01 00. Stop bits, parity and data bits follow, one byte each.
    for (int i = 0; i < 4; ++i)
        wire[i] = static_cast<uint8_t>(coding.dataRate >> (8 * i));
    wire[4] = coding.stopBits;
    wire[5] = coding.parity;
    wire[6] = coding.dataBits;
}

void CodingFromWire(const uint8_t* wire, LineCoding& coding) {
    coding.dataRate =
        uint32_t{wire[0]} | uint32_t{wire[1]} << 8 | uint32_t{wire[2]} << 16 | uint32_t{wire[3]} << 24;
    coding.stopBits = wire[4];
    coding.parity = wire[5];
    coding.dataBits = wire[6];
}

// Idle doubles as the answer for a request that this machine doesn't handle; the caller then
// rejects it. Set requests start in a reading step because the wire format carries rate and
// framing together.
LineControlStep FirstStepFor(const Request& request) {
    if (request.Type() != RequestType::DeviceControl)
        return LineControlStep::Idle;
    switch (request.ioControlCode) {
    case IOCTL_SERIAL_GET_BAUD_RATE:
        return LineControlStep::GetRate;
    case IOCTL_SERIAL_SET_BAUD_RATE:
        return LineControlStep::SetRateReading;
    case IOCTL_SERIAL_GET_LINE_CONTROL:
        return LineControlStep::GetLineControl;
    case IOCTL_SERIAL_SET_LINE_CONTROL:
        return LineControlStep::SetLineControlReading;
    default:
        return LineControlStep::Idle;
    }
}

// Takes the request's new values into the cache; the write that follows sends them.
NTSTATUS TakeNewValues(SerialPort& port, Request& request, LineControlStep step) {
    const bool rate = step == LineControlStep::SetRateReading;
    std::span<const uint8_t> in;
    const NTSTATUS status = request.RetrieveInputBuffer(rate ? sizeof(uint32_t) : kLineControlRecord, &in);
    if (!NT_SUCCESS(status))
        return status;
    // Only the fields that the request names are changed. The others keep the values just read
    // from the adapter, so setting the rate leaves parity, stop bits and data bits as they were.
    LineCoding& coding = port.lineCoding;
    if (rate) {
        std::memcpy(&coding.dataRate, in.data(), sizeof(uint32_t));
    } else {
        coding.stopBits = in[0];
        coding.parity = in[1];
        coding.dataBits = in[2];
    }
    return STATUS_SUCCESS;
}

NTSTATUS ReportValues(SerialPort& port, Request& request, LineControlStep step, size_t* bytes) {
    const bool rate = step == LineControlStep::GetRate;
    const size_t length = rate ? sizeof(uint32_t) : kLineControlRecord;
    std::span<uint8_t> out;
    const NTSTATUS status = RetrieveZeroedOutputBuffer(request, length, &out);
    if (!NT_SUCCESS(status))
        return status;
    const LineCoding& coding = port.lineCoding;
    if (rate) {
        std::memcpy(out.data(), &coding.dataRate, sizeof(uint32_t));
    } else {
        out[0] = coding.stopBits;
        out[1] = coding.parity;
        out[2] = coding.dataBits;
    }
    *bytes = length;
    return STATUS_SUCCESS;
}

// One pass of the machine for the current request: STATUS_PENDING while a
// transfer is in flight, else the request's final status and byte count.
NTSTATUS Step(SerialPort& port, bool stopping, size_t* bytes) {
    LineControlState& state = port.lineControl;
    Request& request = *state.request;
    switch (state.step) {
    case LineControlStep::SetRateWriting:
    case LineControlStep::SetLineControlWriting: {
        const NTSTATUS status = SetLineCoding(port, stopping);
        // STATUS_PENDING passes NT_SUCCESS, so it has to be excluded by name before the byte count
        // is set.
        if (NT_SUCCESS(status) && status != STATUS_PENDING)
            *bytes = state.step == LineControlStep::SetRateWriting ? sizeof(uint32_t) : kLineControlRecord;
        return status;
    }
    default:
        break;
    }
    // Both get and set need the current coding. With a valid cache this returns at once; otherwise
    // it starts or continues a transfer, and the step stays unchanged until that ends.
    NTSTATUS status = GetLineCoding(port, stopping);
    if (status == STATUS_PENDING || !NT_SUCCESS(status))
        return status;
    switch (state.step) {
    case LineControlStep::GetRate:
    case LineControlStep::GetLineControl:
        return ReportValues(port, request, state.step, bytes);
    case LineControlStep::SetRateReading:
    case LineControlStep::SetLineControlReading:
        status = TakeNewValues(port, request, state.step);
        if (!NT_SUCCESS(status))
            return status;
        // Moving to the writing step before the call keeps the new values from being read over:
        // later passes go straight to SetLineCoding. The recursion is one level deep, since a
        // writing step returns from the first switch.
        state.step = state.step == LineControlStep::SetRateReading ? LineControlStep::SetRateWriting
                                                                   : LineControlStep::SetLineControlWriting;
        return Step(port, stopping, bytes);
    default:
        return STATUS_INVALID_PARAMETER;
    }
}

} // namespace

NTSTATUS RetrieveZeroedOutputBuffer(Request& request, size_t minimum, std::span<uint8_t>* buffer) {
    const NTSTATUS status = request.RetrieveOutputBuffer(minimum, buffer);
    // The whole buffer is cleared, not just the minimum, so no stale memory goes back to the
    // caller beyond the bytes filled in.
    if (NT_SUCCESS(status))
        std::memset(buffer->data(), 0, buffer->size());
    return status;
}

// Returns true while a transfer is in flight and the function must be called again, and false when
// there is nothing left to do. Several requests may be finished in one call, for instance gets
// answered from the cache.
bool ServiceLineControl(SerialPort& port, bool stopping) {
    LineControlState& state = port.lineControl;
    for (;;) {
        if (state.step == LineControlStep::Idle) {
            // When stopping, no new request is taken, but one already begun is carried on to its
            // completion below.
            if (stopping)
                return false;
            RequestPtr request;
            if (!NT_SUCCESS(port.lineControlQueue->RetrieveNextRequest(&request)))
                return false;
            const LineControlStep first = FirstStepFor(*request);
            if (first == LineControlStep::Idle) {
                request->Complete(STATUS_INVALID_PARAMETER, 0);
                continue;
            }
            state.step = first;
            state.request = std::move(request);
        }
        size_t bytes = 0;
        const NTSTATUS status = Step(port, stopping, &bytes);
        if (status == STATUS_PENDING)
            return true;
        state.request->Complete(status, NT_SUCCESS(status) ? bytes : 0);
        // The reset drops the completed request and returns the step to Idle, so the loop takes
        // the next one.
        state = LineControlState{};
    }
}

NTSTATUS GetLineCoding(SerialPort& port, bool stopping) {
    if (port.lineCoding.valid)
        return STATUS_SUCCESS;
    const NTSTATUS status = SendControlTransfer(
        port, {CDC_GET_LINE_CODING_TYPE, CDC_GET_LINE_CODING, 0, 0, kLineCodingLength}, stopping);
    // The comparison is with STATUS_SUCCESS itself because STATUS_PENDING also counts as a
    // success, and the buffer holds no answer yet at that point.
    if (status == STATUS_SUCCESS) {
        CodingFromWire(port.controlBlock.buffer512, port.lineCoding);
        port.lineCoding.valid = true;
    }
    return status;
}

NTSTATUS SetLineCoding(SerialPort& port, bool stopping) {
    // The buffer is filled only before sending. While the transfer is in flight it belongs to the
    // transfer and must not be touched.
    if (!port.controlTransfer.inFlight)
        CodingToWire(port.lineCoding, port.controlBlock.buffer512);
    const NTSTATUS status = SendControlTransfer(
        port, {CDC_SET_LINE_CODING_TYPE, CDC_SET_LINE_CODING, 0, 0, kLineCodingLength}, stopping);
    // Whatever the adapter made of it, the next get asks it again.
    if (status != STATUS_PENDING)
        port.lineCoding.valid = false;
    return status;
}

// Meant to be called repeatedly with the same setup packet. The first call sends and returns
// STATUS_PENDING, later calls return the same until the transfer ends, and the call that finds it
// ended returns the result and frees the block for the next transfer.
NTSTATUS SendControlTransfer(SerialPort& port, UsbSetupPacket setup, bool stopping) {
    TransferState& transfer = port.controlTransfer;
    RequestBlock& block = port.controlBlock;
    Request& request = *block.request;
    if (AwaitingCompletion(block, transfer, stopping))
        return STATUS_PENDING;
    if (transfer.inFlight) {
        // A failed USB status under a successful request still fails the transfer.
        const NTSTATUS result =
            TransferFailed(request) && NT_SUCCESS(request.Status()) ? STATUS_UNSUCCESSFUL : request.Status();
        // The result is read from the request before this call ends the transfer and gives up its
        // state.
        EndTransfer(block, transfer);
        return result;
    }

    UsbTargetDevice* usbDevice = port.pumpUsb.usbDevice;
    UsbInterface* communication = port.pumpUsb.communicationInterface;
    if (!usbDevice || !communication)
        return STATUS_UNSUCCESSFUL;
    // Callers pass index 0; the interface number is known only from the device's descriptors, so
    // it is filled in here.
    if ((setup.requestType & kRecipientMask) == kRecipientInterface)
        setup.index = communication->InterfaceNumber();
    uint8_t* buffer = block.buffer512;
    // The buffer is shared by both directions, so it is cleared before an IN transfer. A short
    // answer then leaves zeros instead of bytes from an earlier transfer.
    if (setup.IsIn())
        std::memset(buffer, 0, setup.length);
    if (!NT_SUCCESS(usbDevice->FormatControlTransfer(request, setup, buffer))) {
        // Nothing was sent, so the request is reset here to be ready for the next attempt.
        request.Reuse();
        return STATUS_UNSUCCESSFUL;
    }
    return SendTransfer(*usbDevice, block, transfer) ? STATUS_PENDING : STATUS_UNSUCCESSFUL;
}

} // namespace driver
