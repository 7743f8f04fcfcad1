#pragma once
// The driver on a simulated machine in virtual time, with one adapter plugged
// in as "COM7" and, once Open() has run, one program's handle on it.

#include "driver/CorvaneSerial.h"
#include "driver/DeviceContext.h"
#include "driver/SerialControl.h"
#include "testkit/driver/SimulatedCdcDevice.h"
#include "testkit/driver/SimulatedHost.h"
#include "testkit/driver/VirtualTickClock.h"
#include "testkit/process/ChildGate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

namespace testkit {

inline std::vector<uint8_t> Pattern(size_t count, uint8_t seed) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7 + i / 251);
    return bytes;
}

inline uint32_t FirstWord(const driver::kfw::Request& request) {
    uint32_t word = 0;
    std::memcpy(&word, request.output.data(), sizeof word);
    return word;
}

class DriverFixture : public ::testing::Test {
protected:
    void PlugIn() {
        driver::kfw::NTSTATUS status;
        device = host.PlugIn(usb, u"COM7", &status);
        ASSERT_NE(device, nullptr) << std::hex << status;
    }
    void Open() {
        ASSERT_EQ(host.Open(*device, &handle), driver::kfw::STATUS_SUCCESS);
        readBase = Port().receiveRing.ReadCount();
    }
    driver::SerialPort& Port() { return device->Context<driver::DEVICE_CONTEXT>().port; }
    // Completes in the port thread's next pass, so it needs no virtual time.
    driver::kfw::RequestPtr Control(uint32_t code, std::vector<uint8_t> input, size_t outputLength) {
        driver::kfw::RequestPtr request = handle->Control(code, std::move(input), outputLength);
        EXPECT_TRUE(request->WaitForCompletion());
        return request;
    }
    void SetTimeouts(uint32_t interval, uint32_t readMultiplier, uint32_t readConstant,
                     uint32_t writeMultiplier = 0, uint32_t writeConstant = 0) {
        auto request =
            Control(driver::IOCTL_SERIAL_SET_TIMEOUTS,
                    Words({interval, readMultiplier, readConstant, writeMultiplier, writeConstant}), 0);
        ASSERT_EQ(request->Status(), driver::kfw::STATUS_SUCCESS);
    }
    // Bytes that reads have taken from the receive ring since the open.
    uint64_t TakenByReads() { return Port().receiveRing.ReadCount() - readBase; }

    testkit::VirtualTickClock clock;
    driver::kfw::System system{clock};
    testkit::SimulatedCdcDevice usb;
    std::unique_ptr<driver::kfw::Driver> driver = driver::DriverEntry(system);
    testkit::SimulatedHost host{*driver};
    driver::kfw::Device* device = nullptr;
    std::unique_ptr<testkit::SimulatedHandle> handle;
    uint64_t readBase = 0;
};

} // namespace testkit
