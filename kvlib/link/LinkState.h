#pragma once
// The packet link to the product behind the open adapter. No thread and no
// timer: every call does a bounded piece of work. Sending only queues frames;
// each receive step writes a piece of the queue, reads what has arrived and
// decodes at most one packet.

#include "kvlib/bytes/ByteBuffer.h"
#include "kvlib/link/FrameDecoder.h"
#include "kvlib/link/Packet.h"
#include "kvlib/link/PortHandle.h"
#include "platform/Clock.h"

namespace kvlib {

class LinkState {
public:
    // Queue pieces are written at most this many bytes at a time, so a long
    // transfer is interleaved with the reads.
    static constexpr uint32_t kWritePiece = 64;
    static constexpr uint32_t kReadChunk = 1024;
    // One receive step stops reading once this many bytes wait to be decoded,
    // so a product that never stops sending cannot hold the caller or grow
    // the buffer without limit; the rest stays in the line's own buffer.
    static constexpr uint32_t kMaxPending = 16 * 1024;
    static constexpr uint32_t kReceiveReadMs = 1;
    static constexpr uint32_t kReceiveWriteMs = 250;

    // No port: every step fails.
    LinkState();
    // Configures the port's line and raises its reset line. The sleeper
    // times the reset pulse; null means real time.
    explicit LinkState(const PortHandle& port, platform::ISleeper* sleeper = nullptr);

    const PortHandle& Port() const { return port_; }
    // Where the port's reads and writes report (PortHandle::ReportTo).
    void ReportTo(const DebugCallbacks* trace) { port_.ReportTo(trace); }

    void QueuePacket(uint8_t channel, const uint8_t* payload, uint32_t length);
    // Writes one piece of the queue; false when the queue was empty.
    bool FlushStep(bool& failed);
    bool ReceiveFrame(Packet& packet);
    bool SendHello(uint32_t writeMs);
    bool HelloReceived() const { return helloReceived_; }
    void ResetDevice();

    uint32_t QueuedBytes() const { return sendQueue_.Size(); }

private:
    // Which time-outs the port holds now. Kept apart from the hello's write
    // time-out so that a hello of 0 ms is never taken for the receive setting.
    enum class TimeoutMode { Unset, Receive, Hello };

    PortHandle port_;
    platform::ISleeper* sleeper_;
    ByteBuffer received_;
    ByteBuffer sendQueue_;
    FrameDecoder decoder_;
    bool helloReceived_ = false;
    TimeoutMode timeoutMode_ = TimeoutMode::Unset;
    uint32_t helloWriteMs_ = 0;
};

} // namespace kvlib
