#pragma once
// A growable byte buffer with 1-based content, as the main program handles
// link payloads, EEPROM images and Tressel programs.

#include "app/core/base/bytes/ByteArray.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace app {

class KVBuffer {
public:
    KVBuffer() { Clear(); }

    void Append(uint8_t byte);
    // Consecutive pieces of at most maxLength bytes, in order.
    std::vector<KVBuffer> Split(int32_t maxLength) const;
    void RemoveAtEnd();
    // Appends fill until Length reaches length, then drops bytes at the end
    // until it is no longer above it.
    void SetLength(int32_t length, uint8_t fill);
    // Appends bytes[first..last] (indices of the array's own range).
    void AppendArray(const ByteArray& bytes, int32_t first, int32_t last);
    // first -1 means 1, last -1 means buffer's Length.
    void AppendBuffer(const KVBuffer& buffer, int32_t first = -1, int32_t last = -1);
    KVBuffer Clone() const { return *this; }
    void Clear();
    // The byte at a 1-based index. An index above Length but inside the
    // array reaches a spare element; outside the array throws std::out_of_range.
    uint8_t Data(int32_t index) const;
    void SetData(int32_t index, uint8_t value);
    // A copy of the content indexed 1..Length, or the empty value.
    ByteArray GetDataArray() const;
    int32_t Length() const { return length_; }
    // The bytes in decimal separated by single blanks.
    QString ToString() const;

    // The array's upper bound (index 0 is never used).
    int32_t Capacity() const { return static_cast<int32_t>(data_.size()) - 1; }

private:
    std::vector<uint8_t> data_;
    int32_t length_ = 0;
};

} // namespace app
