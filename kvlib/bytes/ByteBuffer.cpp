/*
 * Manages one malloc block of which the first size_ bytes are in use. Appending runs through
 * Extend, Resize and Grow, and Grow moves the content to a new block, so pointers taken from
 * Data() may dangle after growth. Failure travels up as false or null; the copy constructor and
 * copy assignment turn it into bad_alloc.
 */
#include "kvlib/bytes/ByteBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace kvlib {

ByteBuffer::ByteBuffer(const ByteBuffer& other) {
    if (!Assign(other))
        throw std::bad_alloc();
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other) {
    if (this != &other && !Assign(other))
        throw std::bad_alloc();
    return *this;
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
    if (this != &other) {
        std::free(data_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

ByteBuffer::~ByteBuffer() {
    std::free(data_);
}

bool ByteBuffer::Grow(uint32_t n) {
    uint64_t capacity = capacity_;
    // From 16, a request for 50 goes to 32 and then 64. The count is 64-bit because doubling
    // 0x80000000 in 32 bits would give 0 and never reach n.
    while (capacity < n)
        capacity = std::max<uint64_t>(2 * capacity, 16);
    // Doubling may overshoot 32 bits for a size near the top; the request itself still fits.
    capacity = std::min<uint64_t>(capacity, std::numeric_limits<uint32_t>::max());
    auto* fresh = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(capacity)));
    if (!fresh)
        return false;
    if (size_)
        std::memcpy(fresh, data_, size_);
    // The old block is released only once the new one is filled, so a failed malloc loses nothing.
    std::free(data_);
    data_ = fresh;
    capacity_ = static_cast<uint32_t>(capacity);
    return true;
}

// Bytes gained by growing are not initialised; shrinking keeps the block.
bool ByteBuffer::Resize(uint32_t n) {
    if (n > capacity_ && !Grow(n))
        return false;
    size_ = n;
    return true;
}

uint8_t* ByteBuffer::Extend(uint32_t k) {
    // Tested by subtraction, since the sum could wrap: size 0xFFFFFFF0 plus 0x20 would come out as
    // 0x10 and shrink the buffer.
    if (k > std::numeric_limits<uint32_t>::max() - size_)
        return nullptr;
    uint32_t old = size_;
    if (!Resize(old + k))
        return nullptr;
    return data_ + old;
}

bool ByteBuffer::AppendByte(uint8_t b) {
    uint8_t* p = Extend(1);
    if (!p)
        return false;
    *p = b;
    return true;
}

bool ByteBuffer::AppendBytes(const uint8_t* bytes, uint32_t length) {
    if (length == 0)
        return true;
    // The source may lie inside this buffer, whose storage Extend may replace.
    bool inside = data_ && bytes >= data_ && bytes < data_ + size_;
    size_t offset = inside ? static_cast<size_t>(bytes - data_) : 0;
    uint8_t* p = Extend(length);
    if (!p)
        return false;
    std::memmove(p, inside ? data_ + offset : bytes, length);
    return true;
}

bool ByteBuffer::AppendFill(uint8_t b, uint32_t count) {
    if (count == 0)
        return true;
    uint8_t* p = Extend(count);
    if (!p)
        return false;
    std::memset(p, b, count);
    return true;
}

bool ByteBuffer::AppendU16BE(uint16_t v) {
    uint8_t* p = Extend(2);
    if (!p)
        return false;
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
    return true;
}

void ByteBuffer::RemoveFront(uint32_t n) {
    n = std::min(n, size_);
    // The ranges may overlap, hence memmove: removing 3 of 10 bytes shifts the other 7 down.
    if (n < size_)
        std::memmove(data_, data_ + n, size_ - n);
    size_ -= n;
}

bool ByteBuffer::Assign(const ByteBuffer& other) {
    if (this == &other)
        return true;
    if (!Resize(other.size_))
        return false;
    if (other.size_)
        std::memcpy(data_, other.data_, other.size_);
    return true;
}

uint16_t ByteBuffer::ReadU16BE(uint32_t position) const {
    uint16_t hi = position < size_ ? data_[position] : 0;
    // Widened so that position 0xFFFFFFFF does not wrap to 0 and pick up the first byte. A lone
    // last byte 0x12 reads as 0x1200.
    uint16_t lo = uint64_t{position} + 1 < size_ ? data_[position + 1] : 0;
    return static_cast<uint16_t>(hi << 8 | lo);
}

} // namespace kvlib
