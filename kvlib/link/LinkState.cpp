#include "kvlib/link/LinkState.h"

#include "kvlib/link/LinkFrame.h"

#include <algorithm>

namespace kvlib {
namespace {

platform::ISleeper& RealTime() {
    static platform::ThreadSleeper sleeper;
    return sleeper;
}

} // namespace

LinkState::LinkState() : sleeper_(&RealTime()) {}

LinkState::LinkState(const PortHandle& port, platform::ISleeper* sleeper)
    : port_(port), sleeper_(sleeper ? sleeper : &RealTime()) {
    port_.Configure();
}

void LinkState::QueuePacket(uint8_t channel, const uint8_t* payload, uint32_t length) {
    ByteBuffer body;
    ByteBuffer frame;
    body.AppendByte(channel);
    body.AppendBytes(payload, length);
    if (EncodeFrame(body, frame))
        sendQueue_.AppendBytes(frame.Data(), frame.Size());
}

bool LinkState::FlushStep(bool& failed) {
    failed = false;
    if (sendQueue_.Size() == 0)
        return false;
    // The trace callbacks run inside the write and may queue more packets,
    // which can move the queue's storage: write from a copy of the piece.
    uint8_t piece[kWritePiece];
    uint32_t length = std::min(sendQueue_.Size(), kWritePiece);
    std::copy_n(sendQueue_.Data(), length, piece);
    uint32_t written = 0;
    failed = !port_.Write(piece, length, written);
    if (!failed)
        sendQueue_.RemoveFront(std::min(written, sendQueue_.Size()));
    return true;
}

bool LinkState::ReceiveFrame(Packet& packet) {
    if (timeoutMode_ != TimeoutMode::Receive) {
        if (!port_.SetTimeouts(kReceiveReadMs, kReceiveWriteMs))
            return false;
        timeoutMode_ = TimeoutMode::Receive;
    }
    bool failed = false;
    FlushStep(failed);

    // Read into a chunk of our own: a trace callback may re-enter the link.
    uint8_t chunk[kReadChunk];
    while (received_.Size() < kMaxPending) {
        uint32_t count = 0;
        if (!port_.Read(chunk, kReadChunk, count) || count == 0)
            break;
        if (!received_.AppendBytes(chunk, count))
            break;
        FlushStep(failed);
    }

    uint32_t scanned = 0;
    while (scanned < received_.Size() && !decoder_.IsComplete()) {
        uint8_t b = received_[scanned++];
        if (decoder_.InFrame() || b == kFrameFlag)
            decoder_.Feed(b);
        else if (b == kHelloByte)
            helloReceived_ = true;
    }
    received_.RemoveFront(scanned);

    if (!decoder_.IsComplete())
        return false;
    ByteBuffer body = decoder_.Body();
    decoder_.Reset();
    return packet.Parse(body);
}

bool LinkState::SendHello(uint32_t writeMs) {
    helloReceived_ = false;
    if (timeoutMode_ != TimeoutMode::Hello || helloWriteMs_ != writeMs) {
        if (!port_.SetTimeouts(0, writeMs))
            return false;
        timeoutMode_ = TimeoutMode::Hello;
        helloWriteMs_ = writeMs;
    }
    uint8_t burst[kHelloBurstLength];
    std::fill_n(burst, kHelloBurstLength, kHelloByte);
    uint32_t written = 0;
    return port_.Write(burst, kHelloBurstLength, written);
}

void LinkState::ResetDevice() {
    timeoutMode_ = TimeoutMode::Unset;
    received_.Clear();
    helloReceived_ = false;
    // A frame cut off by the reset would otherwise swallow the product's
    // first frame after it.
    decoder_.Reset();
    port_.PulseReset(*sleeper_);
}

} // namespace kvlib
