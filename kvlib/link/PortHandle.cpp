/*
 * Gives the link one interface over two kinds of adapter, choosing the device by the handle's kind
 * on each call. A candidate is opened into a handle, which is then configured and used for reads,
 * writes and reset pulses until it is closed. Reads and writes also report their outcome to the
 * trace callbacks. A handle of kind None has no device, and its calls fail or do nothing.
 */
#include "kvlib/link/PortHandle.h"

#include "kvlib/linux/DeviceRoots.h"
#include "kvlib/linux/FtdiPort.h"
#include "kvlib/linux/HidDevice.h"
#include "kvlib/linux/SerialPort.h"

#include <cstring>

namespace kvlib {
namespace {

constexpr uint16_t kNativeVendor = 0x268B;
constexpr uint16_t kNativeProduct = 0x0101;
constexpr uint32_t kLineBaud = 19200;

// A bare name such as "ttyACM0" becomes "/dev/ttyACM0" under the default root.
std::string SerialNodePath(const std::string& portName) {
    if (!portName.empty() && portName.front() == '/')
        return portName;
    return DevRoot() + "/" + portName;
}

// The HID side is opened and checked first, so a wrong node is turned down before the serial port
// is touched. Each failure returns a handle of kind None.
PortHandle OpenNative(const DeviceCandidate& candidate) {
    auto hid = std::make_shared<HidDevice>();
    if (!hid->Open(candidate.hidPath) || hid->VendorId() != kNativeVendor ||
        hid->ProductId() != kNativeProduct)
        return {};
    // Both lengths must match because the reset report is built and written as exactly
    // kNativeReportLength bytes.
    if (hid->ReportLengths().input != kNativeReportLength ||
        hid->ReportLengths().output != kNativeReportLength)
        return {};
    auto serial = std::make_shared<SerialPort>();
    if (!serial->Open(SerialNodePath(candidate.portName)))
        return {};
    return PortHandle::Native(std::move(hid), std::move(serial));
}

} // namespace

void BuildResetReport(bool high, uint8_t (&report)[kNativeReportLength]) {
    // The parameter is a reference to an array, so sizeof gives all 63 bytes and not the size of a
    // pointer.
    std::memset(report, 0, sizeof report);
    report[0] = 0x01;
    report[1] = 0x03;
    report[2] = 0x0B;
    report[7] = high ? 0x07 : 0x04;
}

// Kind and pointers are set together; the other methods follow these pointers by kind without a
// null check, so both arguments must be non-null.
PortHandle PortHandle::Native(std::shared_ptr<HidDevice> hid, std::shared_ptr<SerialLine> serial) {
    PortHandle port;
    port.kind_ = PortKind::Native;
    port.hid_ = std::move(hid);
    port.serial_ = std::move(serial);
    return port;
}

PortHandle PortHandle::Ftdi(std::shared_ptr<FtdiPort> ftdi) {
    PortHandle port;
    port.kind_ = PortKind::Ftdi;
    port.ftdi_ = std::move(ftdi);
    return port;
}

// Falls back to a set of four null entries, so callers can report without testing for a missing
// target.
const DebugCallbacks& PortHandle::Trace() const {
    static const DebugCallbacks kNone;
    return trace_ ? *trace_ : kNone;
}

void PortHandle::Configure() {
    SetBaudRate(kLineBaud);
    if (kind_ == PortKind::Native)
        serial_->ConfigureLine();
    else if (kind_ == PortKind::Ftdi)
        ftdi_->ConfigureLine();
    // Raised last, when the line settings have already been applied.
    SetResetLine(true);
}

bool PortHandle::SetBaudRate(uint32_t baud) {
    switch (kind_) {
    case PortKind::Native:
        return serial_->SetBaudRate(baud);
    case PortKind::Ftdi:
        return ftdi_->SetBaudRate(baud);
    default:
        return false;
    }
}

bool PortHandle::SetTimeouts(uint32_t readMs, uint32_t writeMs) {
    switch (kind_) {
    case PortKind::Native:
        return serial_->SetTimeouts(readMs, writeMs);
    case PortKind::Ftdi:
        return ftdi_->SetTimeouts(readMs, writeMs);
    default:
        return false;
    }
}

// Success with a count of 0 means that nothing arrived; it is not reported as an error.
bool PortHandle::Read(uint8_t* buffer, uint32_t capacity, uint32_t& count) {
    count = 0;
    bool ok = false;
    if (kind_ == PortKind::Native)
        ok = serial_->Read(buffer, capacity, count);
    else if (kind_ == PortKind::Ftdi)
        ok = ftdi_->Read(buffer, capacity, count);
    const DebugCallbacks& trace = Trace();
    if (!ok)
        trace.LinkError(LinkErrorCode::ReadFailed);
    else if (count > 0)
        trace.Received(buffer, static_cast<int32_t>(count));
    return ok;
}

// Sending reports the whole request before the device call, Sent just the accepted part after it:
// for 64 bytes of which 40 are taken, the callbacks see 64 and then 40. Taking none of a non-empty
// request is traced as WroteNothing but still returns true, so callers must look at the written
// count.
bool PortHandle::Write(const uint8_t* bytes, uint32_t length, uint32_t& written) {
    written = 0;
    const DebugCallbacks& trace = Trace();
    if (length > 0)
        trace.Sending(bytes, static_cast<int32_t>(length));
    bool ok = false;
    if (kind_ == PortKind::Native)
        ok = serial_->Write(bytes, length, written);
    else if (kind_ == PortKind::Ftdi)
        ok = ftdi_->Write(bytes, length, written);
    if (!ok)
        trace.LinkError(LinkErrorCode::WriteFailed);
    else if (written > 0)
        trace.Sent(bytes, static_cast<int32_t>(written));
    else if (length > 0)
        trace.LinkError(LinkErrorCode::WroteNothing);
    return ok;
}

void PortHandle::SetResetLine(bool high) {
    if (kind_ == PortKind::Native) {
        uint8_t report[kNativeReportLength];
        BuildResetReport(high, report);
        hid_->WriteReport(report, kNativeReportLength);
    } else if (kind_ == PortKind::Ftdi) {
        ftdi_->SetCbusLevel(high);
    }
}

// Blocks the caller for 350 ms in all with a real-time sleeper.
void PortHandle::PulseReset(platform::ISleeper& sleeper) {
    SetResetLine(false);
    sleeper.Sleep(100);
    SetResetLine(true);
    sleeper.Sleep(250);
}

bool PortHandle::IsAlive() const {
    switch (kind_) {
    case PortKind::Native:
        // Only the serial side is asked; the HID node has no say here.
        return serial_->IsAlive();
    case PortKind::Ftdi:
        return ftdi_->IsAlive();
    default:
        return false;
    }
}

// The devices are closed explicitly because other copies may still own them, and dropping this
// copy's pointers would not close them. With the kind set to None, a second Close does nothing.
void PortHandle::Close() {
    if (kind_ == PortKind::Native) {
        hid_->Close();
        serial_->Close();
    } else if (kind_ == PortKind::Ftdi) {
        ftdi_->Close();
    }
    hid_.reset();
    serial_.reset();
    ftdi_.reset();
    kind_ = PortKind::None;
}

PortHandle OpenPort(const DeviceCandidate& candidate) {
    switch (candidate.kind) {
    case PortKind::Native:
        return OpenNative(candidate);
    case PortKind::Ftdi: {
        // A null result turns into an empty handle, which keeps the rule that kind Ftdi comes with
        // a device.
        auto ftdi = FtdiPort::Open(candidate.locationId);
        return ftdi ? PortHandle::Ftdi(std::move(ftdi)) : PortHandle{};
    }
    default:
        return {};
    }
}

} // namespace kvlib
