#pragma once
// Reads the shared field encodings from a borrowed buffer. Reads past the end
// yield zeros and set a sticky error flag; callers test HasError once per record.

#include "kvlib/ByteBuffer.h"

namespace kvlib {

class ByteReader {
public:
    // Lengths at or above this mark corrupt data.
    static constexpr uint32_t kMaxLength = 0x10000000;

    explicit ByteReader(const ByteBuffer& buffer) : buffer_(buffer) {}

    bool HasMore() const { return position_ < buffer_.Size(); }
    bool HasError() const { return error_; }
    uint32_t Position() const { return position_; }
    uint32_t Remaining() const { return HasMore() ? buffer_.Size() - position_ : 0; }

    uint8_t ReadU8();
    uint16_t ReadU16BE();
    uint32_t ReadVarUInt();
    uint32_t ReadLength();
    ByteBuffer ReadBlob();

private:
    const ByteBuffer& buffer_;
    uint32_t position_ = 0;
    bool error_ = false;
};

} // namespace kvlib
