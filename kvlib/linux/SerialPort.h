#pragma once
// The adapter's serial line on termios: raw mode (every byte value passes
// unchanged), 8 data bits, 2 stop bits, no parity, no flow control, opened
// exclusively. Reads and writes wait at most their time-outs, as the COM-port
// time-outs of the original adapter driver do: a read returns what arrived by
// its deadline, a write returns what it could hand over by its deadline.

#include "kvlib/linux/SerialLine.h"

#include <cstdint>
#include <string>

namespace kvlib {

class SerialPort final : public SerialLine {
public:
    SerialPort() = default;
    ~SerialPort() override;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the node exclusively; false when it is missing or in use.
    bool Open(const std::string& path);
    void Close() override;
    bool IsOpen() const { return fd_ >= 0; }

    // Raw mode, 8N2, receiver on, modem lines ignored, no flow control.
    bool ConfigureLine() override;
    bool SetBaudRate(uint32_t baud) override;
    // Milliseconds; each value below 1 is raised to 1.
    bool SetTimeouts(uint32_t readMs, uint32_t writeMs) override;
    uint32_t ReadTimeoutMs() const override { return readMs_; }
    uint32_t WriteTimeoutMs() const override { return writeMs_; }

    // Success with count 0 when nothing arrived in time; failure when the
    // line is gone (hang-up) or the port is closed.
    bool Read(uint8_t* buffer, uint32_t capacity, uint32_t& count) override;
    // Success with written < length when the deadline passed first.
    bool Write(const uint8_t* bytes, uint32_t length, uint32_t& written) override;
    // The modem status can be read; on a pseudo-terminal, which has no modem
    // lines, the line has not been hung up.
    bool IsAlive() const override;

private:
    int fd_ = -1;
    uint32_t readMs_ = 1;
    uint32_t writeMs_ = 1;
};

} // namespace kvlib
