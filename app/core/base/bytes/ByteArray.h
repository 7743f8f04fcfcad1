#pragma once
// A byte array with its own index range, as byte values are passed around
// the main program: content is usually indexed from 1, and "the empty value"
// is a single zero byte at index 0. Two arrays are equal only when their
// index ranges and bytes agree (KVLib::ByteArraysEqual).

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace app {

class ByteArray {
public:
    // The empty value: one zero byte at index 0.
    ByteArray() : lower_(0), bytes_(1, 0) {}
    ByteArray(int32_t lowerBound, std::vector<uint8_t> bytes)
        : lower_(lowerBound), bytes_(std::move(bytes)) {}

    // Bytes indexed from 1; no bytes give the empty value.
    static ByteArray FromBytes(std::vector<uint8_t> bytes);
    static ByteArray FromBytes(std::initializer_list<uint8_t> bytes) {
        return FromBytes(std::vector<uint8_t>(bytes));
    }
    // No elements at all (index range 0..-1).
    static ByteArray NoElements() { return ByteArray(0, {}); }

    int32_t LowerBound() const { return lower_; }
    int32_t UpperBound() const { return lower_ + static_cast<int32_t>(bytes_.size()) - 1; }
    int32_t Count() const { return static_cast<int32_t>(bytes_.size()); }
    // Throws std::out_of_range outside LowerBound()..UpperBound().
    uint8_t& operator[](int32_t index);
    uint8_t operator[](int32_t index) const;
    // The bytes from index 1 up to the upper bound (what converters read).
    std::vector<uint8_t> Content() const;
    const std::vector<uint8_t>& Elements() const { return bytes_; }

private:
    int32_t lower_;
    std::vector<uint8_t> bytes_;
};

// The bytes in decimal without leading zeros, separated by single blanks.
QString DecimalText(const std::vector<uint8_t>& bytes);

} // namespace app
