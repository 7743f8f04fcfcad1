#pragma once
// The serial side of the native adapter as the port handle uses it: the line
// settings, time-outs, reads and writes. On Linux it is the adapter's serial
// node on termios (linux/SerialPort); the test kit also runs it through the
// serial port driver's core.

#include <cstdint>

namespace kvlib {

class SerialLine {
public:
    virtual ~SerialLine() = default;

    virtual void Close() = 0;
    // 8 data bits, no parity, 2 stop bits, no flow control.
    virtual bool ConfigureLine() = 0;
    virtual bool SetBaudRate(uint32_t baud) = 0;
    // Milliseconds; each value below 1 is raised to 1.
    virtual bool SetTimeouts(uint32_t readMs, uint32_t writeMs) = 0;
    virtual uint32_t ReadTimeoutMs() const = 0;
    virtual uint32_t WriteTimeoutMs() const = 0;
    // Success with count 0 when nothing arrived in time; failure when the
    // line is gone or closed.
    virtual bool Read(uint8_t* buffer, uint32_t capacity, uint32_t& count) = 0;
    // Success with written < length when the deadline passed first.
    virtual bool Write(const uint8_t* bytes, uint32_t length, uint32_t& written) = 0;
    virtual bool IsAlive() const = 0;
};

} // namespace kvlib
