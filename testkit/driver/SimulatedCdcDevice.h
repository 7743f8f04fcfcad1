#pragma once
// A simulated CDC-ACM USB device under the driver: its configuration (by
// default a communication interface 2/2 with an interrupt pipe and a data
// interface 10/0/0 with a bulk IN and a bulk OUT pipe), its line coding and
// its data. Bytes the test gives it answer the driver's bulk IN reads; bytes
// the driver writes to bulk OUT are collected. A transfer the device cannot
// answer yet stays pending until data comes or it is cancelled, as on a real
// bus. Control transfers on the default endpoint serve the CDC line coding
// and are logged. Faults can be put in the way of the next transfers of an
// endpoint, and the device can be unplugged.

#include "driver/kfw/Usb.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <vector>

namespace testkit {

// What goes wrong with one transfer.
enum class UsbFault {
    Stall,      // the request fails with a stall
    Error,      // the request succeeds but its USB status reports a failure
    ZeroLength, // completes at once with 0 bytes (bulk OUT: nothing taken)
    Overreport, // reports 64 bytes more than it moved
    Partial,    // bulk OUT: takes only half of the bytes (at least one)
};

// One control transfer as the device saw it; `data` is what went either way.
struct ControlRecord {
    uint8_t requestType;
    uint8_t request;
    uint16_t value;
    uint16_t index;
    uint16_t length;
    std::vector<uint8_t> data;
    bool operator==(const ControlRecord&) const = default;
};

class SimulatedCdcDevice final : public driver::kfw::UsbBus {
public:
    static constexpr uint8_t kControl = 0x00;
    static constexpr uint8_t kBulkIn = 0x81;
    static constexpr uint8_t kBulkOut = 0x02;
    static constexpr uint8_t kInterrupt = 0x83;
    static constexpr uint8_t kCommunicationInterface = 1;
    static constexpr uint32_t USBD_STATUS_STALL_PID = 0xC0000004;
    static constexpr uint32_t USBD_STATUS_XACT_ERROR = 0xC0000011;
    static constexpr uint32_t USBD_STATUS_DEVICE_GONE = 0xC0007000;

    // The adapter's interfaces with bulk pipes of `bulkPacketSize`.
    static std::vector<driver::kfw::UsbInterfaceDescriptor> AdapterInterfaces(uint16_t bulkPacketSize = 64);

    explicit SimulatedCdcDevice(
        std::vector<driver::kfw::UsbInterfaceDescriptor> interfaces = AdapterInterfaces())
        : interfaces_(std::move(interfaces)) {}

    // The device sends these bytes to the host, in bulk IN transfers.
    void SendToHost(std::span<const uint8_t> bytes);
    size_t BytesWaitingForHost() const;
    // What the host wrote to bulk OUT, in order.
    std::vector<uint8_t> ReceivedFromHost() const;
    size_t BytesReceivedFromHost() const;
    // What the host wrote since the last call, for whoever consumes the data.
    std::vector<uint8_t> TakeNewFromHost();
    // Called, without the device's lock, whenever bulk OUT data arrives.
    void SetHostDataListener(std::function<void()> listener);
    // A device that stops taking bulk OUT data leaves the transfers pending.
    void SetAcceptsBulkOut(bool accepts);
    size_t BulkInTransfersPending() const;
    size_t TransfersPending() const;
    size_t CancelledTransfers() const;
    size_t LargestBulkInAsked() const;

    // The next `times` transfers of `endpoint` meet `fault`.
    void InjectFault(uint8_t endpoint, UsbFault fault, size_t times = 1);
    size_t FaultsLeft() const;

    // The 7-byte CDC line coding: rate little-endian, stop bits, parity, data bits.
    std::array<uint8_t, 7> LineCoding() const;
    // How the log shows a line-coding get or set to the communication interface that moved `coding`.
    static ControlRecord GetLineCodingRecord(std::vector<uint8_t> coding);
    static ControlRecord SetLineCodingRecord(std::vector<uint8_t> coding);
    std::vector<ControlRecord> ControlLog() const;
    void ClearControlLog();

    // Pulled out: every pending transfer fails and so does every later one.
    void Unplug();
    bool IsPlugged() const;

    std::vector<driver::kfw::UsbInterfaceDescriptor> ConfigurationInterfaces() override {
        return interfaces_;
    }
    driver::kfw::NTSTATUS SelectConfiguration() override { return driver::kfw::STATUS_SUCCESS; }
    void Submit(driver::kfw::Request& request, const driver::kfw::UsbTransfer& transfer) override;
    void CancelTransfer(driver::kfw::Request& request) override;

private:
    struct Pending {
        driver::kfw::Request* request;
        driver::kfw::UsbTransfer transfer;
        bool overreport = false;
    };
    struct Answer {
        driver::kfw::Request* request = nullptr;
        driver::kfw::NTSTATUS status = driver::kfw::STATUS_SUCCESS;
        uint32_t usbdStatus = 0;
        size_t count = 0;
    };
    // Answers a waiting bulk IN read from the data, if both exist.
    bool TakeAnswerLocked(Answer* answer);
    bool TakeFaultLocked(uint8_t endpoint, UsbFault* fault);
    Answer ControlLocked(driver::kfw::Request& request, const driver::kfw::UsbTransfer& transfer);
    Answer BulkOutLocked(const Pending& write, bool partial);
    // Completes outside the lock, then tells the listener of new data.
    void Finish(std::unique_lock<std::mutex>& lock, const Answer& answer, bool dataArrived = false);

    const std::vector<driver::kfw::UsbInterfaceDescriptor> interfaces_;
    mutable std::mutex mutex_;
    std::deque<uint8_t> toHost_;
    std::vector<uint8_t> fromHost_;
    size_t fromHostTaken_ = 0;
    std::function<void()> listener_;
    std::vector<Pending> pending_;
    std::map<uint8_t, std::deque<UsbFault>> faults_;
    std::array<uint8_t, 7> lineCoding_{0x80, 0x25, 0x00, 0x00, 0x00, 0x00, 0x08}; // 9600 8N1
    std::vector<ControlRecord> controlLog_;
    bool acceptsBulkOut_ = true;
    bool plugged_ = true;
    size_t cancelled_ = 0;
    size_t largestBulkIn_ = 0;
};

} // namespace testkit
