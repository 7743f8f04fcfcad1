#pragma once
// The COM port as a program sees it, over the serial port driver's core: each
// call issues into the driver the requests that the Windows COM-port call of
// the same job turns into (CreateFile, GetCommState and SetCommState,
// SetCommTimeouts, ReadFile, WriteFile, PurgeComm, GetCommModemStatus,
// CloseHandle), and waits for them. As a kvlib::SerialLine it carries
// libKVLib's link layer over the driver.
//
// One caller thread at a time, as a COM handle.

#include "kvlib/linux/SerialLine.h"
#include "testkit/driver/SimulatedHost.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace testkit {

class DriverComPort final : public kvlib::SerialLine {
public:
    // The device control block's part that reaches the driver.
    struct CommState {
        uint32_t baudRate = 0;
        uint8_t stopBits = 0;
        uint8_t parity = 0;
        uint8_t dataBits = 0;
        std::array<uint8_t, 6> chars{};
        std::array<uint8_t, 16> handflow{};
    };

    // Opens the device's port exclusively; false when that fails.
    bool Open(SimulatedHost& host, driver::kfw::Device& device);

    // Reads the state (four get requests) and writes it (four set requests);
    // false when any of them fails.
    bool GetCommState(CommState* state);
    bool SetCommState(const CommState& state);
    bool Purge(uint32_t flags);

    void Close() override;
    bool ConfigureLine() override;
    bool SetBaudRate(uint32_t baud) override;
    bool SetTimeouts(uint32_t readMs, uint32_t writeMs) override;
    uint32_t ReadTimeoutMs() const override { return readMs_; }
    uint32_t WriteTimeoutMs() const override { return writeMs_; }
    bool Read(uint8_t* buffer, uint32_t capacity, uint32_t& count) override;
    bool Write(const uint8_t* bytes, uint32_t length, uint32_t& written) override;
    bool IsAlive() const override;

    // The control request codes issued so far, in order.
    const std::vector<uint32_t>& IssuedControls() const { return issued_; }

private:
    // Sends one control request and waits; false when it fails or no handle is open.
    bool Control(uint32_t code, std::vector<uint8_t> input, size_t outputLength,
                 std::vector<uint8_t>* output) const;

    std::unique_ptr<SimulatedHandle> handle_;
    mutable std::vector<uint32_t> issued_;
    uint32_t readMs_ = 1;
    uint32_t writeMs_ = 1;
};

} // namespace testkit
