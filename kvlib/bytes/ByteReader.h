#pragma once
// Reads the shared field encodings from a borrowed buffer. Reads past the end
// yield zeros and set a sticky error flag; callers test HasError once per record.

#include "kvlib/bytes/ByteBuffer.h"

namespace kvlib {

class ByteReader {
public:
    // Lengths at or above this mark corrupt data.
    static constexpr uint32_t kMaxLength = 0x10000000;

    explicit ByteReader(const ByteBuffer& buffer) : ByteReader(buffer.Data(), buffer.Size()) {}
    // Reads size bytes at data, which must outlive the reader.
    ByteReader(const uint8_t* data, uint32_t size) : data_(data), size_(size) {}

    bool HasMore() const { return position_ < size_; }
    bool HasError() const { return error_; }
    uint32_t Position() const { return position_; }
    uint32_t Size() const { return size_; }
    uint32_t Remaining() const { return HasMore() ? size_ - position_ : 0; }

    // Inline, with ReadBytes: a document's every argument starts with them.
    uint8_t ReadU8() {
        if (position_ >= size_) {
            error_ = true;
            return 0;
        }
        return data_[position_++];
    }
    uint16_t ReadU16BE();
    uint32_t ReadVarUInt();
    uint32_t ReadLength();
    ByteBuffer ReadBlob();
    // The same blob read in place: a reader over its bytes, which stay in this
    // reader's buffer (empty on error). Walking a body line by line copies nothing.
    ByteReader ReadBlobInPlace();
    // The next n bytes, consumed; null, with nothing consumed, when fewer remain.
    const uint8_t* ReadBytes(uint32_t n) {
        if (n > Remaining())
            return nullptr;
        const uint8_t* bytes = data_ + position_;
        position_ += n;
        return bytes;
    }

private:
    const uint8_t* data_;
    uint32_t size_;
    uint32_t position_ = 0;
    bool error_ = false;
};

} // namespace kvlib
