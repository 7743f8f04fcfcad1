#pragma once
// Appends the shared field encodings to a borrowed buffer.

#include "kvlib/bytes/ByteBuffer.h"

namespace kvlib {

class ByteWriter {
public:
    explicit ByteWriter(ByteBuffer& buffer) : buffer_(buffer) {}

    // Each returns false when the buffer cannot grow.
    bool WriteU8(uint8_t b) { return buffer_.AppendByte(b); }
    bool WriteU16BE(uint16_t v) { return buffer_.AppendU16BE(v); }
    bool WriteVarUInt(uint32_t v);
    bool WriteBlob(const ByteBuffer& blob);

private:
    ByteBuffer& buffer_;
};

} // namespace kvlib
