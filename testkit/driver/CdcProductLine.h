#pragma once
// The simulated product's line through the simulated CDC-ACM device: what the
// driver writes to bulk OUT goes to the product's protocol core, and what the
// product sends waits at the device for the driver's bulk IN reads. The
// adapter's reset line is not part of the CDC function, so no reports come
// this way.

#include "testkit/driver/SimulatedCdcDevice.h"
#include "testkit/sim/transports/SimTransport.h"

#include <condition_variable>
#include <mutex>

namespace testkit {

class CdcProductLine final : public SimTransport {
public:
    explicit CdcProductLine(SimulatedCdcDevice& usb) : usb_(usb) {}
    ~CdcProductLine() override;

    bool Open() override;
    void Close() override;
    const std::string& Path() const override { return path_; }
    bool LineUp() const override { return usb_.IsPlugged(); }
    void HangUp() override { usb_.Unplug(); }
    Input Wait(std::chrono::milliseconds timeout) override;
    void Write(const std::vector<uint8_t>& bytes, const std::function<bool()>& abandon) override;
    void Wake() override;

private:
    SimulatedCdcDevice& usb_;
    const std::string path_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool signalled_ = false;
};

} // namespace testkit
