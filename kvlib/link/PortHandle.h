#pragma once
// An open link adapter of either kind: an FTDI chip driven through libftdi1,
// or the native composite adapter (a hidraw node for the reset line and a
// serial node for the data). A PortHandle is a value: copies share the same
// open devices, and closing one copy closes them for every copy, which then
// fails cleanly instead of touching a reused descriptor.
// Reads and writes report to the trace callbacks it is given, if any; copies
// report to the same ones.

#include "kvlib/link/DebugCallbacks.h"
#include "kvlib/link/DeviceCandidate.h"
#include "platform/Clock.h"

#include <cstdint>
#include <memory>

namespace kvlib {

class FtdiPort;
class HidDevice;
class SerialLine;

class PortHandle {
public:
    PortHandle() = default;
    static PortHandle Native(std::shared_ptr<HidDevice> hid, std::shared_ptr<SerialLine> serial);
    static PortHandle Ftdi(std::shared_ptr<FtdiPort> ftdi);

    PortKind Kind() const { return kind_; }
    HidDevice* Hid() const { return hid_.get(); }
    SerialLine* Serial() const { return serial_.get(); }
    FtdiPort* FtdiDevice() const { return ftdi_.get(); }

    // Where reads and writes report from now on; null for nowhere. The
    // callbacks must outlive the handle and its copies. Closing keeps them.
    void ReportTo(const DebugCallbacks* trace) { trace_ = trace; }

    // 19200 baud, 8 data bits, no parity, 2 stop bits, no flow control,
    // reset line high. The results of the line calls are not examined.
    void Configure();
    bool Read(uint8_t* buffer, uint32_t capacity, uint32_t& count);
    bool Write(const uint8_t* bytes, uint32_t length, uint32_t& written);
    bool SetTimeouts(uint32_t readMs, uint32_t writeMs);
    bool SetBaudRate(uint32_t baud);
    void SetResetLine(bool high);
    // Low, 100 ms, high, 250 ms.
    void PulseReset(platform::ISleeper& sleeper);
    bool IsAlive() const;
    void Close();

private:
    const DebugCallbacks& Trace() const;

    PortKind kind_ = PortKind::None;
    std::shared_ptr<FtdiPort> ftdi_;
    std::shared_ptr<HidDevice> hid_;
    std::shared_ptr<SerialLine> serial_;
    const DebugCallbacks* trace_ = nullptr;
};

// Kind None when the candidate cannot be opened.
PortHandle OpenPort(const DeviceCandidate& candidate);
inline bool IsPortAlive(const PortHandle& port) {
    return port.IsAlive();
}
inline void ClosePort(PortHandle& port) {
    port.Close();
}

// The native adapter's reset-line output report (63 bytes, report ID 1).
constexpr uint32_t kNativeReportLength = 63;
void BuildResetReport(bool high, uint8_t (&report)[kNativeReportLength]);

} // namespace kvlib
