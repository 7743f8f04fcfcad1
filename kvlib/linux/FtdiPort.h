#pragma once
// One open FTDI adapter: a handle of the FTDI function table, closed once.

#include "kvlib/linux/FtdiLibrary.h"

#include <memory>

namespace kvlib {

class FtdiPort {
public:
    FtdiPort(const FtdiFunctions* functions, FtdiHandle handle) : functions_(functions), handle_(handle) {}
    ~FtdiPort();
    FtdiPort(const FtdiPort&) = delete;
    FtdiPort& operator=(const FtdiPort&) = delete;

    // Loads the library on first use; null when it is missing or the device
    // does not open.
    static std::shared_ptr<FtdiPort> Open(uint32_t locationId);

    bool IsOpen() const { return handle_ != nullptr; }
    const FtdiFunctions* Functions() const { return functions_; }
    FtdiHandle Handle() const { return handle_; }

    bool SetBaudRate(uint32_t baud);
    // 8 data bits, 2 stop bits, no parity, no flow control.
    bool ConfigureLine();
    bool SetTimeouts(uint32_t readMs, uint32_t writeMs);
    bool Read(uint8_t* buffer, uint32_t capacity, uint32_t& count);
    bool Write(const uint8_t* bytes, uint32_t length, uint32_t& written);
    // CBUS bit-bang: all four pins high (mask 0xFF) or low (0xF0).
    bool SetCbusLevel(bool high);
    bool IsAlive() const;
    void Close();

private:
    const FtdiFunctions* functions_;
    FtdiHandle handle_;
};

} // namespace kvlib
