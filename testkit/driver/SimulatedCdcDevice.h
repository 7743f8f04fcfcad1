#pragma once
// A simulated CDC-ACM USB device under the driver: its configuration (by
// default a communication interface with an interrupt pipe and a data interface
// with a bulk IN and a bulk OUT pipe) and its data. Bytes the test gives it
// answer the driver's bulk IN reads; bytes the driver writes to bulk OUT are
// collected. A transfer the device cannot answer yet stays pending until data
// comes or it is cancelled, as on a real bus.

#include "driver/kfw/Usb.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <vector>

namespace testkit {

class SimulatedCdcDevice final : public kfw::UsbBus {
public:
    static constexpr uint8_t kBulkIn = 0x81;
    static constexpr uint8_t kBulkOut = 0x02;
    static constexpr uint8_t kInterrupt = 0x83;

    // The adapter's interfaces with bulk pipes of `bulkPacketSize`.
    static std::vector<kfw::UsbInterfaceDescriptor> AdapterInterfaces(uint16_t bulkPacketSize = 64);

    explicit SimulatedCdcDevice(std::vector<kfw::UsbInterfaceDescriptor> interfaces = AdapterInterfaces())
        : interfaces_(std::move(interfaces)) {}

    // The device sends these bytes to the host, in bulk IN transfers.
    void SendToHost(std::span<const uint8_t> bytes);
    size_t BytesWaitingForHost() const;
    // What the host wrote to bulk OUT, in order.
    std::vector<uint8_t> ReceivedFromHost() const;
    size_t BytesReceivedFromHost() const;
    // A device that stops taking bulk OUT data leaves the transfers pending.
    void SetAcceptsBulkOut(bool accepts);
    size_t BulkInTransfersPending() const;
    size_t CancelledTransfers() const;
    size_t LargestBulkInAsked() const;

    std::vector<kfw::UsbInterfaceDescriptor> ConfigurationInterfaces() override { return interfaces_; }
    kfw::NTSTATUS SelectConfiguration() override { return kfw::STATUS_SUCCESS; }
    void Submit(kfw::Request& request, const kfw::UsbTransfer& transfer) override;
    void CancelTransfer(kfw::Request& request) override;

private:
    struct Pending {
        kfw::Request* request;
        kfw::UsbTransfer transfer;
    };
    // Answers a waiting bulk IN read from the data, if both exist; the caller
    // completes the returned request outside the lock.
    bool TakeAnswerLocked(Pending* answered, size_t* count);
    void CompleteOutside(std::unique_lock<std::mutex>& lock, kfw::Request& request, kfw::NTSTATUS status,
                         size_t count);

    const std::vector<kfw::UsbInterfaceDescriptor> interfaces_;
    mutable std::mutex mutex_;
    std::deque<uint8_t> toHost_;
    std::vector<uint8_t> fromHost_;
    std::vector<Pending> pending_;
    bool acceptsBulkOut_ = true;
    size_t cancelled_ = 0;
    size_t largestBulkIn_ = 0;
};

} // namespace testkit
