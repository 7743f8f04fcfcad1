#pragma once
// The line as a pseudo-terminal: the product owns the master side, the
// library opens the slave side as it opens the adapter's serial node. The
// adapter's reset reports come through a FIFO that stands in for its HID node
// (see FakeSysfs).

#include "testkit/sim/transports/SimTransport.h"

namespace testkit {

class PtyTransport : public SimTransport {
public:
    // `hidFifo`: the FIFO carrying the adapter's HID output reports (empty: none).
    explicit PtyTransport(std::string hidFifo = {}) : hidFifo_(std::move(hidFifo)) {}
    ~PtyTransport() override;
    PtyTransport(const PtyTransport&) = delete;
    PtyTransport& operator=(const PtyTransport&) = delete;

    bool Open() override;
    void Close() override;
    // The slave side's path.
    const std::string& Path() const override { return slavePath_; }
    bool LineUp() const override { return master_ >= 0; }
    void HangUp() override;
    Input Wait(std::chrono::milliseconds timeout) override;
    void Write(const std::vector<uint8_t>& bytes, const std::function<bool()>& abandon) override;
    void Wake() override;
    void PortClosed() override;

private:
    std::string hidFifo_;
    std::string slavePath_;
    int master_ = -1;
    int slaveKeeper_ = -1; // keeps the line up between the library's opens
    int hid_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::vector<uint8_t> reportBytes_;
};

} // namespace testkit
