/*
 * Keeps bytes in a vector whose element 0 is a placeholder, so byte n of the content sits at
 * data_[n]. Append does all the growing, and SetLength, AppendArray, AppendBuffer and Split end in
 * it. length_ marks the end of the content, while Capacity may lie beyond it.
 */
#include "app/core/base/bytes/KVBuffer.h"

#include "app/core/base/debug/KVDebug.h"

#include <algorithm>
#include <stdexcept>

namespace app {

void KVBuffer::Append(uint8_t byte) {
    // Full arrays double: capacity goes 0, 1, 2, 4, 8. The max lets an empty buffer grow, and the
    // extra element makes up for index 0.
    if (length_ == Capacity())
        data_.resize(static_cast<size_t>(std::max(2 * length_, 1)) + 1, 0);
    data_[static_cast<size_t>(++length_)] = byte;
}

std::vector<KVBuffer> KVBuffer::Split(int32_t maxLength) const {
    KVDebug::Assert(length_ > 0);
    KVDebug::Assert(maxLength > 0);
    std::vector<KVBuffer> pieces;
    int32_t total = 0;
    // Five bytes with maxLength 2 give the ranges 1..2, 3..4 and 5..5.
    for (int32_t first = 1; first <= length_; first += maxLength) {
        KVBuffer piece;
        piece.AppendBuffer(*this, first, std::min(length_, first + maxLength - 1));
        KVDebug::Assert(piece.Length() > 0);
        total += piece.Length();
        pieces.push_back(std::move(piece));
    }
    KVDebug::Assert(total == length_);
    return pieces;
}

void KVBuffer::RemoveAtEnd() {
    KVDebug::Assert(length_ >= 1);
    // The byte stays in the array as a spare element until an Append overwrites it.
    --length_;
}

void KVBuffer::SetLength(int32_t length, uint8_t fill) {
    while (length_ < length)
        Append(fill);
    while (length_ > length)
        RemoveAtEnd();
}

void KVBuffer::AppendArray(const ByteArray& bytes, int32_t first, int32_t last) {
    for (int32_t i = first; i <= last; ++i)
        Append(bytes[i]);
}

void KVBuffer::AppendBuffer(const KVBuffer& buffer, int32_t first, int32_t last) {
    KVDebug::Assert(&buffer != this);
    if (first == -1)
        first = 1;
    // For an empty buffer last becomes 0, so the loop below appends nothing.
    if (last == -1)
        last = buffer.Length();
    for (int32_t i = first; i <= last; ++i)
        Append(buffer.Data(i));
}

void KVBuffer::Clear() {
    // One element must remain: Capacity is then 0 and equals length_, which is what makes the next
    // Append grow the array.
    data_.assign(1, 0);
    length_ = 0;
}

uint8_t KVBuffer::Data(int32_t index) const {
    if (index < 0 || index > Capacity())
        throw std::out_of_range("Subscript out of range");
    return data_[static_cast<size_t>(index)];
}

void KVBuffer::SetData(int32_t index, uint8_t value) {
    if (index < 0 || index > Capacity())
        throw std::out_of_range("Subscript out of range");
    data_[static_cast<size_t>(index)] = value;
}

ByteArray KVBuffer::GetDataArray() const {
    if (length_ == 0)
        return ByteArray();
    return ByteArray(1, std::vector<uint8_t>(data_.begin() + 1, data_.begin() + 1 + length_));
}

QString KVBuffer::ToString() const {
    return DecimalText(std::vector<uint8_t>(data_.begin() + 1, data_.begin() + 1 + length_));
}

} // namespace app
