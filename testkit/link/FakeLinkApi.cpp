/*
 * Plays the link library in memory: outgoing packets wait in one queue and incoming ones in
 * another, and both move only when the client calls in. SendQueue and ReceivePacket each write at
 * most one waiting packet through WriteOne, which records it and runs OnSent, where a script can
 * queue replies with Receive. Opening, closing and unplugging set the flags that gate writing,
 * receiving and hellos.
 */
#include "testkit/link/FakeLinkApi.h"

#include <algorithm>
#include <utility>

namespace testkit {

FakeDevice NativeAdapter(std::u16string serial) {
    return {u"KVLink", u"Corvane Engineering", u"CV", std::move(serial)};
}

FakeDevice BareFtdiChip(std::u16string serial) {
    return {u"FT232R USB UART", u"FTDI", u"FT", std::move(serial)};
}

void FakeLinkApi::Receive(int32_t channel, Bytes payload) {
    received_.push_back({channel, std::move(payload), 0});
}

std::vector<WirePacket> FakeLinkApi::SentOn(int32_t channel) const {
    std::vector<WirePacket> result;
    std::copy_if(sent.begin(), sent.end(), std::back_inserter(result),
                 [channel](const WirePacket& p) { return p.channel == channel; });
    return result;
}

void FakeLinkApi::EnumerateDevices() {
    ++enumerations;
    // Later changes to attached stay unseen until the next call, since indexes refer to this copy.
    listed_ = attached;
}

void FakeLinkApi::GetDeviceInfo(int32_t index, std::u16string& description, std::u16string& manufacturer,
                                std::u16string& manufacturerId, std::u16string& serialNumber) {
    if (index < 0 || index >= GetDeviceCount()) {
        // The caller's strings keep their old contents.
        return;
    }
    const FakeDevice& d = listed_[static_cast<size_t>(index)];
    description = d.description;
    manufacturer = d.manufacturer;
    manufacturerId = d.manufacturerId;
    serialNumber = d.serialNumber;
}

int32_t FakeLinkApi::OpenDevice(int32_t index) {
    opened.push_back(index);
    open_ = openResult != 0 && index >= 0 && index < GetDeviceCount();
    alive_ = open_;
    // Only unsent packets are dropped; received ones queued before opening can still be read.
    queue_.clear();
    helloReceived_ = false;
    return open_ ? -1 : 0;
}

void FakeLinkApi::CloseDevice() {
    ++closes;
    open_ = false;
    alive_ = false;
    queue_.clear();
}

int32_t FakeLinkApi::SendPacket(int32_t channel, const uint8_t* data, int32_t length) {
    WirePacket p;
    // Keeps the low byte, so channel 300 becomes 44.
    p.channel = channel & 0xFF;
    if (data != nullptr && length > 0) {
        p.payload.assign(data, data + length);
    }
    queue_.push_back(std::move(p));
    return -1;
}

bool FakeLinkApi::WriteOne() {
    // Callers make sure the queue is not empty. A refused packet stays at the front for the next
    // attempt.
    if (!open_ || !alive_ || failWrites) {
        return false;
    }
    WirePacket p = std::move(queue_.front());
    queue_.pop_front();
    p.time = Now();
    sent.push_back(p);
    if (OnSent) {
        OnSent(p);
    }
    return true;
}

int32_t FakeLinkApi::SendQueue(int32_t& failed) {
    if (queue_.empty()) {
        failed = 0;
        return 0;
    }
    failed = WriteOne() ? 0 : -1;
    return -1;
}

int32_t FakeLinkApi::ReceivePacket(int32_t& channel, int32_t& length) {
    if (!open_ || !alive_) {
        return 0;
    }
    if (!queue_.empty()) {
        // Writing comes first, so a reply queued by OnSent can be returned by this same call.
        WriteOne();
    }
    if (received_.empty()) {
        return 0;
    }
    WirePacket p = std::move(received_.front());
    received_.pop_front();
    channel = p.channel;
    length = static_cast<int32_t>(p.payload.size());
    lastPayload_ = std::move(p.payload);
    return -1;
}

int32_t FakeLinkApi::ReceivePacketData(uint8_t* destination) {
    if (destination != nullptr) {
        // The destination must hold the length ReceivePacket reported; a null one just gets the
        // size.
        std::copy(lastPayload_.begin(), lastPayload_.end(), destination);
    }
    return static_cast<int32_t>(lastPayload_.size());
}

int32_t FakeLinkApi::SendHello(int32_t) {
    // Cleared before the checks, so a failed hello leaves no earlier echo behind.
    helloReceived_ = false;
    if (!open_ || !alive_ || helloResult == 0) {
        return 0;
    }
    hellos.push_back(Now());
    helloReceived_ = echoHellos;
    if (OnHello) {
        OnHello();
    }
    return -1;
}

void FakeLinkApi::ResetDevice() {
    ++resets;
    // The real reset empties the receive buffer: what was not yet decoded is gone.
    received_.clear();
    // The hook runs last, so packets it queues survive the reset.
    helloReceived_ = false;
    if (OnReset) {
        OnReset();
    }
}

} // namespace testkit
