#pragma once
// Byte-wise frame decoder. Holds at most one complete body; its user takes the
// body and calls Reset before feeding more bytes.

#include "kvlib/bytes/ByteBuffer.h"

namespace kvlib {

class FrameDecoder {
public:
    // A body longer than this cannot be a real packet; the frame is dropped so
    // that a stream without flags cannot grow the buffer without limit.
    static constexpr uint32_t kMaxBody = 1u << 20;

    void Feed(uint8_t b);
    bool InFrame() const { return inFrame_; }
    bool IsComplete() const { return complete_; }
    const ByteBuffer& Body() const { return body_; }
    void Reset();

private:
    ByteBuffer body_;
    bool inFrame_ = false;
    bool complete_ = false;
    bool escape_ = false;
};

} // namespace kvlib
