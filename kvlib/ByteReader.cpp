#include "kvlib/ByteReader.h"

namespace kvlib {

uint8_t ByteReader::ReadU8() {
    if (position_ >= buffer_.Size()) {
        error_ = true;
        return 0;
    }
    return buffer_[position_++];
}

uint16_t ByteReader::ReadU16BE() {
    uint16_t v = buffer_.ReadU16BE(position_);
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

ByteBuffer ByteReader::ReadBlob() {
    uint32_t n = ReadLength();
    ByteBuffer out;
    if (error_)
        return out;
    // A length that runs past the end is corrupt data: flag it and consume what
    // is there, but never reserve memory for bytes that do not exist.
    if (n > Remaining()) {
        position_ = buffer_.Size();
        error_ = true;
        return out;
    }
    if (!out.AppendBytes(buffer_.Data() + position_, n)) {
        error_ = true;
        return ByteBuffer();
    }
    position_ += n;
    return out;
}

} // namespace kvlib
