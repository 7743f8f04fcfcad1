/*
 * Plays a CDC-ACM adapter in memory, answering the driver's transfers and passing bytes between
 * the driver and the test side. Submit applies an injected fault first, then answers control
 * transfers at once, takes OUT data into fromHost_ or holds it while writes are refused, and parks
 * IN transfers in pending_ until toHost_ has bytes. One mutex guards this state, and the functions
 * ending in Locked expect it to be held. A parked request leaves pending_ before it is completed,
 * so it is completed once, and completion happens with the mutex released.
 */
#include "testkit/driver/SimulatedCdcDevice.h"

#include "driver/kfw/Request.h"

#include <algorithm>

namespace testkit {

using namespace driver::kfw;

namespace {

constexpr uint8_t kSetLineCodingType = 0x21;
constexpr uint8_t kSetLineCoding = 0x20;
constexpr uint8_t kGetLineCodingType = 0xA1;
constexpr uint8_t kGetLineCoding = 0x21;
constexpr uint8_t kSetControlLineState = 0x22;
constexpr uint16_t kLineCodingLength = 7;
// Added to the true count to claim more than was moved: 10 bytes are then reported as 74.
constexpr size_t kOverreport = 64;

// The top bit of a USB endpoint address gives the direction: 0x81 is IN, 0x02 is OUT.
bool IsIn(uint8_t endpoint) {
    return (endpoint & 0x80) != 0;
}

} // namespace

std::vector<UsbInterfaceDescriptor> SimulatedCdcDevice::AdapterInterfaces(uint16_t bulkPacketSize) {
    return {
        UsbInterfaceDescriptor{kCommunicationInterface, 2, 2, 1, {{kInterrupt, UsbPipeType::Interrupt, 16}}},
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
    // Bytes sent while unplugged are dropped, not kept for later.
    if (!plugged_)
        return;
    toHost_.insert(toHost_.end(), bytes.begin(), bytes.end());
    // What the waiting read has no room for stays queued: 100 bytes against a 64-byte read leave
    // 36 for a later one.
    Answer answer;
    if (TakeAnswerLocked(&answer))
        Finish(lock, answer);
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

std::vector<uint8_t> SimulatedCdcDevice::TakeNewFromHost() {
    std::lock_guard lock(mutex_);
    // Only the mark moves on; fromHost_ keeps everything, so ReceivedFromHost still shows the
    // whole history. With 10 bytes received and 4 taken before, this returns the last 6.
    std::vector<uint8_t> fresh(fromHost_.begin() + static_cast<std::ptrdiff_t>(fromHostTaken_),
                               fromHost_.end());
    fromHostTaken_ = fromHost_.size();
    return fresh;
}

void SimulatedCdcDevice::SetHostDataListener(std::function<void()> listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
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
    // Copied before the erase, which invalidates the iterator.
    const Pending write = *at;
    pending_.erase(at);
    Finish(lock, BulkOutLocked(write, false), true);
}

size_t SimulatedCdcDevice::BulkInTransfersPending() const {
    std::lock_guard lock(mutex_);
    return std::count_if(pending_.begin(), pending_.end(),
                         [](const Pending& p) { return p.transfer.endpointAddress == kBulkIn; });
}

size_t SimulatedCdcDevice::TransfersPending() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

size_t SimulatedCdcDevice::CancelledTransfers() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

size_t SimulatedCdcDevice::LargestBulkInAsked() const {
    std::lock_guard lock(mutex_);
    return largestBulkIn_;
}

void SimulatedCdcDevice::InjectFault(uint8_t endpoint, UsbFault fault, size_t times) {
    std::lock_guard lock(mutex_);
    // Faults queue up per endpoint and each submitted transfer uses one, so a stall injected twice
    // hits the next two transfers there.
    faults_[endpoint].insert(faults_[endpoint].end(), times, fault);
}

size_t SimulatedCdcDevice::FaultsLeft() const {
    std::lock_guard lock(mutex_);
    size_t left = 0;
    for (const auto& [endpoint, faults] : faults_)
        left += faults.size();
    return left;
}

std::array<uint8_t, 7> SimulatedCdcDevice::LineCoding() const {
    std::lock_guard lock(mutex_);
    return lineCoding_;
}

// Has the same shape as the entry ControlLocked logs for an answered request, so a test can
// compare the two directly.
ControlRecord SimulatedCdcDevice::GetLineCodingRecord(std::vector<uint8_t> coding) {
    return {kGetLineCodingType,      kGetLineCoding,    0,
            kCommunicationInterface, kLineCodingLength, std::move(coding)};
}

ControlRecord SimulatedCdcDevice::SetLineCodingRecord(std::vector<uint8_t> coding) {
    return {kSetLineCodingType,      kSetLineCoding,    0,
            kCommunicationInterface, kLineCodingLength, std::move(coding)};
}

std::vector<ControlRecord> SimulatedCdcDevice::ControlLog() const {
    std::lock_guard lock(mutex_);
    return controlLog_;
}

void SimulatedCdcDevice::ClearControlLog() {
    std::lock_guard lock(mutex_);
    controlLog_.clear();
}

void SimulatedCdcDevice::Unplug() {
    std::unique_lock lock(mutex_);
    plugged_ = false;
    toHost_.clear();
    // The transfers are taken out under the lock but completed after its release, as a completion
    // may call back into the device. A cancel arriving meanwhile finds pending_ empty and does
    // nothing.
    const std::vector<Pending> gone = std::move(pending_);
    pending_.clear();
    lock.unlock();
    for (const Pending& transfer : gone) {
        transfer.request->usbdStatus = USBD_STATUS_DEVICE_GONE;
        transfer.request->Complete(STATUS_NO_SUCH_DEVICE, 0);
    }
}

bool SimulatedCdcDevice::IsPlugged() const {
    std::lock_guard lock(mutex_);
    return plugged_;
}

void SimulatedCdcDevice::Submit(Request& request, const UsbTransfer& transfer) {
    std::unique_lock lock(mutex_);
    // Tested before the faults, so a transfer to an unplugged device uses none up.
    if (!plugged_) {
        Finish(lock, {&request, STATUS_NO_SUCH_DEVICE, USBD_STATUS_DEVICE_GONE, 0});
        return;
    }
    const uint8_t endpoint = transfer.endpointAddress;
    UsbFault fault{};
    // The fault is used up here even when it does not apply to the transfer: Partial on an IN
    // transfer or ZeroLength on a control transfer has no further effect.
    const bool faulted = TakeFaultLocked(endpoint, &fault);
    // These two faults return before ControlLocked could log the request, so it is logged here,
    // without data.
    if (faulted && transfer.setup && (fault == UsbFault::Stall || fault == UsbFault::Error)) {
        const UsbSetupPacket& setup = *transfer.setup;
        controlLog_.push_back({setup.requestType, setup.request, setup.value, setup.index, setup.length, {}});
    }
    if (faulted && fault == UsbFault::Stall) {
        Finish(lock, {&request, STATUS_UNSUCCESSFUL, USBD_STATUS_STALL_PID, 0});
        return;
    }
    // Unlike a stall, this completes with a successful request status and shows the failure in
    // usbdStatus alone, so a driver has to check both.
    if (faulted && fault == UsbFault::Error) {
        Finish(lock, {&request, STATUS_SUCCESS, USBD_STATUS_XACT_ERROR, 0});
        return;
    }
    if (faulted && fault == UsbFault::ZeroLength && !transfer.setup) {
        Finish(lock, {&request, STATUS_SUCCESS, 0, 0});
        return;
    }
    const bool overreport = faulted && fault == UsbFault::Overreport;
    if (transfer.setup) {
        // The request is carried out and logged as usual; an overreport changes nothing but the
        // count.
        Answer answer = ControlLocked(request, transfer);
        if (overreport)
            answer.count += kOverreport;
        Finish(lock, answer);
        return;
    }
    // The overreport travels with the transfer because its true count is not known until it is
    // answered.
    const Pending submitted{&request, transfer, overreport};
    if (IsIn(endpoint)) {
        largestBulkIn_ = std::max(largestBulkIn_, transfer.length);
        // Parked even when bytes are already waiting, so that a transfer submitted earlier is
        // served first.
        pending_.push_back(submitted);
        Answer answer;
        if (TakeAnswerLocked(&answer))
            Finish(lock, answer);
        return;
    }
    if (!acceptsBulkOut_) {
        pending_.push_back(submitted);
        return;
    }
    Finish(lock, BulkOutLocked(submitted, faulted && fault == UsbFault::Partial), true);
}

void SimulatedCdcDevice::CancelTransfer(Request& request) {
    std::unique_lock lock(mutex_);
    auto at = std::find_if(pending_.begin(), pending_.end(),
                           [&](const Pending& p) { return p.request == &request; });
    // The transfer may have been completed just before the cancel came; then there is nothing left
    // to complete.
    if (at == pending_.end())
        return;
    pending_.erase(at);
    ++cancelled_;
    Finish(lock, {&request, STATUS_CANCELLED, 0, 0});
}

bool SimulatedCdcDevice::TakeFaultLocked(uint8_t endpoint, UsbFault* fault) {
    auto at = faults_.find(endpoint);
    if (at == faults_.end() || at->second.empty())
        return false;
    *fault = at->second.front();
    // Removed as it is handed out, so it strikes once.
    at->second.pop_front();
    return true;
}

bool SimulatedCdcDevice::TakeAnswerLocked(Answer* answer) {
    if (toHost_.empty())
        return false;
    auto at = std::find_if(pending_.begin(), pending_.end(),
                           [](const Pending& p) { return IsIn(p.transfer.endpointAddress); });
    if (at == pending_.end())
        return false;
    const Pending read = *at;
    pending_.erase(at);
    // The smaller of the two sizes, so a read completes with what is there and does not wait to be
    // filled: 5 waiting bytes complete a 64-byte read with 5.
    const size_t count = std::min(read.transfer.length, toHost_.size());
    std::copy_n(toHost_.begin(), count, read.transfer.buffer);
    toHost_.erase(toHost_.begin(), toHost_.begin() + static_cast<std::ptrdiff_t>(count));
    *answer = {read.request, STATUS_SUCCESS, 0, read.overreport ? count + kOverreport : count};
    return true;
}

SimulatedCdcDevice::Answer SimulatedCdcDevice::ControlLocked(Request& request, const UsbTransfer& transfer) {
    // The caller must have checked that the transfer carries a setup packet.
    const UsbSetupPacket& setup = *transfer.setup;
    // Starts without data; the line-coding branches below add the bytes that were moved, so a
    // stalled request is logged with none.
    ControlRecord record{setup.requestType, setup.request, setup.value, setup.index, setup.length, {}};
    Answer answer{&request, STATUS_SUCCESS, 0, 0};
    const bool toCommunication = setup.index == kCommunicationInterface;
    if (toCommunication && setup.requestType == kGetLineCodingType && setup.request == kGetLineCoding) {
        // A shorter buffer gets only the start of the coding: 4 of the 7 bytes for a length of 4.
        answer.count = std::min<size_t>(transfer.length, lineCoding_.size());
        std::copy_n(lineCoding_.begin(), answer.count, transfer.buffer);
        record.data.assign(transfer.buffer, transfer.buffer + answer.count);
    } else if (toCommunication && setup.requestType == kSetLineCodingType &&
               setup.request == kSetLineCoding && transfer.length >= lineCoding_.size()) {
        // The log keeps all bytes sent, while the device adopts the first seven. With fewer than
        // seven this branch is not entered and the request is stalled.
        record.data.assign(transfer.buffer, transfer.buffer + transfer.length);
        std::copy_n(transfer.buffer, lineCoding_.size(), lineCoding_.begin());
        answer.count = transfer.length;
    } else if (toCommunication && setup.requestType == kSetLineCodingType &&
               setup.request == kSetControlLineState) {
        answer.count = 0;
    } else {
        // A request the device does not know is stalled, as the class says.
        answer = {&request, STATUS_UNSUCCESSFUL, USBD_STATUS_STALL_PID, 0};
    }
    controlLog_.push_back(std::move(record));
    return answer;
}

SimulatedCdcDevice::Answer SimulatedCdcDevice::BulkOutLocked(const Pending& write, bool partial) {
    const size_t length = write.transfer.length;
    // A partial write takes half, rounded down, but at least one byte: 9 bytes give 4, and 1 byte
    // gives 1. The rest is not stored, and the count tells the driver how much was taken.
    const size_t taken = partial ? std::max<size_t>(length / 2, 1) : length;
    fromHost_.insert(fromHost_.end(), write.transfer.buffer, write.transfer.buffer + taken);
    return {write.request, STATUS_SUCCESS, 0, write.overreport ? taken + kOverreport : taken};
}

void SimulatedCdcDevice::Finish(std::unique_lock<std::mutex>& lock, const Answer& answer, bool dataArrived) {
    // The listener is copied while the lock still protects it and called after the release, since
    // it may call back into the device, for instance to take the new bytes, and would otherwise
    // block on the mutex.
    const std::function<void()> listener = dataArrived ? listener_ : nullptr;
    lock.unlock();
    // Set before Complete, because whoever waits for the request may read it as soon as it
    // completes. The request is not touched after that.
    answer.request->usbdStatus = answer.usbdStatus;
    answer.request->Complete(answer.status, answer.count);
    if (listener)
        listener();
}

} // namespace testkit
