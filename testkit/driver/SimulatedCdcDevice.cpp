#include "testkit/driver/SimulatedCdcDevice.h"

#include "driver/kfw/Request.h"

#include <algorithm>

namespace testkit {

using namespace kfw;

std::vector<UsbInterfaceDescriptor> SimulatedCdcDevice::AdapterInterfaces(uint16_t bulkPacketSize) {
    return {
        UsbInterfaceDescriptor{1, 2, 2, 1, {{kInterrupt, UsbPipeType::Interrupt, 16}}},
        UsbInterfaceDescriptor{
            2,
            10,
            0,
            0,
            {{kBulkIn, UsbPipeType::Bulk, bulkPacketSize}, {kBulkOut, UsbPipeType::Bulk, bulkPacketSize}}},
    };
}

void SimulatedCdcDevice::SendToHost(std::span<const uint8_t> bytes) {
    std::unique_lock lock(mutex_);
    toHost_.insert(toHost_.end(), bytes.begin(), bytes.end());
    Pending answered;
    size_t count;
    if (TakeAnswerLocked(&answered, &count))
        CompleteOutside(lock, *answered.request, STATUS_SUCCESS, count);
}

size_t SimulatedCdcDevice::BytesWaitingForHost() const {
    std::lock_guard lock(mutex_);
    return toHost_.size();
}

std::vector<uint8_t> SimulatedCdcDevice::ReceivedFromHost() const {
    std::lock_guard lock(mutex_);
    return fromHost_;
}

size_t SimulatedCdcDevice::BytesReceivedFromHost() const {
    std::lock_guard lock(mutex_);
    return fromHost_.size();
}

void SimulatedCdcDevice::SetAcceptsBulkOut(bool accepts) {
    std::unique_lock lock(mutex_);
    acceptsBulkOut_ = accepts;
    if (!accepts)
        return;
    auto at = std::find_if(pending_.begin(), pending_.end(),
                           [](const Pending& p) { return p.transfer.endpointAddress == kBulkOut; });
    if (at == pending_.end())
        return;
    Pending write = *at;
    pending_.erase(at);
    fromHost_.insert(fromHost_.end(), write.transfer.buffer, write.transfer.buffer + write.transfer.length);
    CompleteOutside(lock, *write.request, STATUS_SUCCESS, write.transfer.length);
}

size_t SimulatedCdcDevice::BulkInTransfersPending() const {
    std::lock_guard lock(mutex_);
    return std::count_if(pending_.begin(), pending_.end(),
                         [](const Pending& p) { return p.transfer.endpointAddress == kBulkIn; });
}

size_t SimulatedCdcDevice::CancelledTransfers() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

void SimulatedCdcDevice::Submit(Request& request, const UsbTransfer& transfer) {
    std::unique_lock lock(mutex_);
    if (transfer.endpointAddress & 0x80) {
        largestBulkIn_ = std::max(largestBulkIn_, transfer.length);
        pending_.push_back({&request, transfer});
        Pending answered;
        size_t count;
        if (TakeAnswerLocked(&answered, &count))
            CompleteOutside(lock, *answered.request, STATUS_SUCCESS, count);
        return;
    }
    if (!acceptsBulkOut_) {
        pending_.push_back({&request, transfer});
        return;
    }
    fromHost_.insert(fromHost_.end(), transfer.buffer, transfer.buffer + transfer.length);
    CompleteOutside(lock, request, STATUS_SUCCESS, transfer.length);
}

void SimulatedCdcDevice::CancelTransfer(Request& request) {
    std::unique_lock lock(mutex_);
    auto at = std::find_if(pending_.begin(), pending_.end(),
                           [&](const Pending& p) { return p.request == &request; });
    if (at == pending_.end())
        return;
    pending_.erase(at);
    ++cancelled_;
    CompleteOutside(lock, request, STATUS_CANCELLED, 0);
}

size_t SimulatedCdcDevice::LargestBulkInAsked() const {
    std::lock_guard lock(mutex_);
    return largestBulkIn_;
}

bool SimulatedCdcDevice::TakeAnswerLocked(Pending* answered, size_t* count) {
    if (toHost_.empty())
        return false;
    auto at = std::find_if(pending_.begin(), pending_.end(),
                           [](const Pending& p) { return p.transfer.endpointAddress & 0x80; });
    if (at == pending_.end())
        return false;
    *answered = *at;
    pending_.erase(at);
    *count = std::min(answered->transfer.length, toHost_.size());
    std::copy_n(toHost_.begin(), *count, answered->transfer.buffer);
    toHost_.erase(toHost_.begin(), toHost_.begin() + static_cast<std::ptrdiff_t>(*count));
    return true;
}

void SimulatedCdcDevice::CompleteOutside(std::unique_lock<std::mutex>& lock, Request& request,
                                         NTSTATUS status, size_t count) {
    lock.unlock();
    request.Complete(status, count);
}

} // namespace testkit
