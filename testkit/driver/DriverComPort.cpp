/*
 * Turns COM-port operations into driver requests and blocks until each one finishes. Settings and
 * status go through Control, which notes the code, sends the request over the open handle and
 * reduces the outcome to true or false; Read and Write use the handle directly. Line settings are
 * changed by reading the whole state, editing it and sending all of it back. Open has to succeed
 * first, since without an open handle requests are refused at once.
 */
#include "testkit/driver/DriverComPort.h"

#include "driver/SerialControl.h"

#include <algorithm>
#include <cstring>

namespace testkit {

using namespace driver;
using namespace driver::kfw;

namespace {

// Handshake flags that KVLib clears when it sets the line up: DSR
// sensitivity, XON/XOFF either way and null stripping.
constexpr uint32_t SERIAL_DSR_SENSITIVITY = 0x40;
// This flag and the next two belong to the second word of the handflow record, the DSR flag to the
// first; ConfigureLine clears each in its own word.
constexpr uint32_t SERIAL_AUTO_TRANSMIT = 0x01;
constexpr uint32_t SERIAL_AUTO_RECEIVE = 0x02;
constexpr uint32_t SERIAL_NULL_STRIPPING = 0x08;

} // namespace

bool DriverComPort::Open(SimulatedHost& host, Device& device) {
    return NT_SUCCESS(host.Open(device, &handle_));
}

bool DriverComPort::Control(uint32_t code, std::vector<uint8_t> input, size_t outputLength,
                            std::vector<uint8_t>* output) const {
    if (!handle_ || !handle_->IsOpen())
        return false;
    // Noted before sending, so a request that the driver fails is listed too, while a call without
    // an open handle is not.
    issued_.push_back(code);
    RequestPtr request = handle_->Control(code, std::move(input), outputLength);
    if (!request->WaitForCompletion() || !NT_SUCCESS(request->Status()))
        return false;
    // The reported count is capped by the buffer's size, so a driver that reports 70 bytes for a
    // 7-byte buffer yields 7 and the copy stays in range.
    if (output)
        output->assign(request->output.begin(),
                       request->output.begin() + std::min(request->Information(), request->output.size()));
    return true;
}

bool DriverComPort::GetCommState(CommState* state) {
    std::vector<uint8_t> rate, line, chars, handflow;
    // Each reply's length is checked before the next request goes out. A failed or short reply
    // ends the chain with the caller's state untouched, and the copies below can rely on full
    // records.
    if (!Control(IOCTL_SERIAL_GET_BAUD_RATE, {}, 4, &rate) || rate.size() != 4 ||
        !Control(IOCTL_SERIAL_GET_LINE_CONTROL, {}, kLineControlRecord, &line) ||
        line.size() != kLineControlRecord || !Control(IOCTL_SERIAL_GET_CHARS, {}, kCharsRecord, &chars) ||
        chars.size() != kCharsRecord || !Control(IOCTL_SERIAL_GET_HANDFLOW, {}, kHandflowRecord, &handflow) ||
        handflow.size() != kHandflowRecord)
        return false;
    std::memcpy(&state->baudRate, rate.data(), 4);
    state->stopBits = line[0];
    state->parity = line[1];
    state->dataBits = line[2];
    std::copy(chars.begin(), chars.end(), state->chars.begin());
    std::copy(handflow.begin(), handflow.end(), state->handflow.begin());
    return true;
}

bool DriverComPort::SetCommState(const CommState& state) {
    // The chain stops at the first failure; settings sent before it are not taken back.
    return Control(IOCTL_SERIAL_SET_BAUD_RATE, Words({state.baudRate}), 0, nullptr) &&
           Control(IOCTL_SERIAL_SET_LINE_CONTROL, {state.stopBits, state.parity, state.dataBits}, 0,
                   nullptr) &&
           Control(IOCTL_SERIAL_SET_CHARS, {state.chars.begin(), state.chars.end()}, 0, nullptr) &&
           Control(IOCTL_SERIAL_SET_HANDFLOW, {state.handflow.begin(), state.handflow.end()}, 0, nullptr);
}

bool DriverComPort::Purge(uint32_t flags) {
    return Control(IOCTL_SERIAL_PURGE, Words({flags}), 0, nullptr);
}

void DriverComPort::Close() {
    if (handle_)
        handle_->Close();
    handle_.reset();
}

bool DriverComPort::ConfigureLine() {
    CommState state;
    if (!GetCommState(&state))
        return false;
    // Bytes 0 to 3 of the record are the control word and bytes 4 to 7 the flow word. They are
    // copied out and back because a byte array need not be aligned for 32-bit access. The
    // remaining eight bytes return to the driver as they were read.
    uint32_t control, flow;
    std::memcpy(&control, state.handflow.data(), 4);
    std::memcpy(&flow, state.handflow.data() + 4, 4);
    control &= ~SERIAL_DSR_SENSITIVITY;
    // The three flags make the mask 0x0B, so a flow word of 0x43 becomes 0x40 and its other bits
    // survive.
    flow &= ~(SERIAL_AUTO_TRANSMIT | SERIAL_AUTO_RECEIVE | SERIAL_NULL_STRIPPING);
    std::memcpy(state.handflow.data(), &control, 4);
    std::memcpy(state.handflow.data() + 4, &flow, 4);
    state.dataBits = 8;
    state.parity = NO_PARITY;
    state.stopBits = STOP_BITS_2;
    return SetCommState(state);
}

bool DriverComPort::SetBaudRate(uint32_t baud) {
    CommState state;
    if (!GetCommState(&state))
        return false;
    state.baudRate = baud;
    return SetCommState(state);
}

bool DriverComPort::SetTimeouts(uint32_t readMs, uint32_t writeMs) {
    // At least 1 ms, because a constant of 0 together with a multiplier of 0 means no total
    // time-out, and a read could then wait without end.
    readMs_ = std::max<uint32_t>(readMs, 1);
    writeMs_ = std::max<uint32_t>(writeMs, 1);
    // Interval and multipliers 0: a read returns what came by its constant.
    return Control(IOCTL_SERIAL_SET_TIMEOUTS, Words({0, 0, readMs_, 0, writeMs_}), 0, nullptr);
}

bool DriverComPort::Read(uint8_t* buffer, uint32_t capacity, uint32_t& count) {
    count = 0;
    if (!handle_ || !handle_->IsOpen())
        return false;
    RequestPtr read = handle_->Read(capacity);
    if (!read->WaitForCompletion() || !NT_SUCCESS(read->Status()))
        return false;
    // Capped so that an excessive count from the driver cannot overrun the caller's buffer.
    count = static_cast<uint32_t>(std::min<size_t>(read->Information(), capacity));
    std::copy_n(read->output.begin(), count, buffer);
    return true;
}

bool DriverComPort::Write(const uint8_t* bytes, uint32_t length, uint32_t& written) {
    written = 0;
    if (!handle_ || !handle_->IsOpen())
        return false;
    RequestPtr write = handle_->Write(std::vector<uint8_t>(bytes, bytes + length));
    if (!write->WaitForCompletion() || !NT_SUCCESS(write->Status()))
        return false;
    // May be less than length although the call returns true, so callers have to look at the count
    // as well.
    written = static_cast<uint32_t>(std::min<size_t>(write->Information(), length));
    return true;
}

bool DriverComPort::IsAlive() const {
    // The status bits are dropped; what counts is that the driver still answers.
    return Control(IOCTL_SERIAL_GET_MODEMSTATUS, {}, 4, nullptr);
}

} // namespace testkit
