#pragma once
// One packet for the link: a channel and a payload.

#include "app/core/base/bytes/KVBuffer.h"

#include <cstdint>

namespace app {

class ILinkApi;

class KVPacket {
public:
    KVBuffer& buffer() { return buffer_; }
    const KVBuffer& buffer() const { return buffer_; }
    int32_t Channel() const { return channel_; }
    void SetChannel(int32_t channel) { channel_ = channel; }
    // Queues the packet in the library (it reaches the wire at the next
    // SendQueue or ReceivePacket); true when the library accepted it.
    bool Send(ILinkApi& link) const;

private:
    int32_t channel_ = 0;
    KVBuffer buffer_;
};

} // namespace app
