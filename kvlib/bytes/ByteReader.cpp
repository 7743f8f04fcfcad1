#include "kvlib/bytes/ByteReader.h"

namespace kvlib {

uint16_t ByteReader::ReadU16BE() {
    uint16_t hi = position_ < size_ ? data_[position_] : 0;
    uint16_t lo = uint64_t{position_} + 1 < size_ ? data_[position_ + 1] : 0;
    uint16_t v = static_cast<uint16_t>(hi << 8 | lo);
    // The position moves on even past the end; it saturates rather than wraps.
    position_ = position_ > 0xFFFFFFFDu ? 0xFFFFFFFFu : position_ + 2;
    return v;
}

uint32_t ByteReader::ReadVarUInt() {
    uint8_t first = ReadU8();
    if (first != 0xFF)
        return first;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t{ReadU8()} << (8 * i);
    return v;
}

uint32_t ByteReader::ReadLength() {
    uint32_t n = ReadVarUInt();
    if (n >= kMaxLength) {
        error_ = true;
        return 0;
    }
    return n;
}

ByteReader ByteReader::ReadBlobInPlace() {
    uint32_t n = ReadLength();
    if (error_)
        return ByteReader(nullptr, 0);
    // A length that runs past the end is corrupt data: flag it and consume what
    // is there, but never reserve memory for bytes that do not exist.
    if (n > Remaining()) {
        position_ = size_;
        error_ = true;
        return ByteReader(nullptr, 0);
    }
    ByteReader blob(data_ + position_, n);
    position_ += n;
    return blob;
}

ByteBuffer ByteReader::ReadBlob() {
    ByteReader blob = ReadBlobInPlace();
    ByteBuffer out;
    if (error_ || !out.AppendBytes(blob.data_, blob.size_)) {
        error_ = true;
        return ByteBuffer();
    }
    return out;
}

} // namespace kvlib
