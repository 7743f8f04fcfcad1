#pragma once
// Growable byte array under the link, record-file and image code.
// Capacity grows 0 -> 16 -> 32 -> 64 ... and never shrinks; sizes are 32-bit.
// Growth that cannot be had (past 32 bits, or out of memory) fails: the
// growing call returns false and leaves the content as it was.

#include <cstdint>

namespace kvlib {

class ByteBuffer {
public:
    ByteBuffer() = default;
    ByteBuffer(const ByteBuffer& other);
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(const ByteBuffer& other);
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ~ByteBuffer();

    uint8_t* Data() { return data_; }
    const uint8_t* Data() const { return data_; }
    uint32_t Size() const { return size_; }
    uint32_t Capacity() const { return capacity_; }

    bool Resize(uint32_t n);
    bool AppendByte(uint8_t b);
    bool AppendBytes(const uint8_t* bytes, uint32_t length);
    bool AppendFill(uint8_t b, uint32_t count);
    bool AppendU16BE(uint16_t v);
    // Callers pass n <= Size(); a larger n empties the buffer.
    void RemoveFront(uint32_t n);
    void Clear() { size_ = 0; }
    bool Assign(const ByteBuffer& other);
    // Bytes at or past the size read as 0.
    uint16_t ReadU16BE(uint32_t position) const;

    uint8_t& operator[](uint32_t i) { return data_[i]; }
    uint8_t operator[](uint32_t i) const { return data_[i]; }

private:
    bool Grow(uint32_t n);
    // Appends k bytes of unspecified content and returns where they start, or null.
    uint8_t* Extend(uint32_t k);

    uint8_t* data_ = nullptr;
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
};

} // namespace kvlib
