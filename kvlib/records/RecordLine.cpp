/*
 * Keeps all arguments in one unit string, with ends_ marking where each stops and encodedSize_
 * updated beside them. Appending writes the units first and lets Commit keep them or cut them off
 * again, while Set pads with empty arguments or splices in place. A change is kept only while the
 * line fits kMaxEncodedSize, which also keeps the offsets within 32 bits.
 */
#include "kvlib/records/RecordLine.h"

#include <algorithm>

namespace kvlib {
namespace {

// Reserves room for at least `needed` elements, doubling the capacity when it
// must grow: growing by exactly what is needed would copy the whole list on
// every argument, and a line of n arguments would cost n * n.
template <typename Container> void ReserveAmortised(Container& c, uint64_t needed) {
    if (needed > c.capacity())
        c.reserve(std::max<uint64_t>(needed, uint64_t{c.capacity()} * 2));
}

} // namespace

// The view points into units_, so it holds only until the line next changes. With "ab" and "c"
// stored, ends_ is {2, 3} and Arg(1) takes one unit from offset 2.
std::u16string_view RecordLine::Arg(uint32_t index) const {
    uint32_t start = Start(index);
    return std::u16string_view(units_).substr(start, ends_[index] - start);
}

bool RecordLine::IsWide(std::u16string_view value) {
    return std::any_of(value.begin(), value.end(), [](char16_t u) { return u > 255; });
}

uint64_t RecordLine::EncodedArgSize(std::u16string_view value) {
    return EncodedArgSize(value.size(), IsWide(value));
}

// Three narrow units take 1 + 1 + 3 = 5 bytes; 255 wide ones need the long count and take 5 + 1 +
// 510 = 516.
uint64_t RecordLine::EncodedArgSize(uint64_t count, bool wide) {
    return (count <= 254 ? 1 : 5) + 1 + count * (wide ? 2 : 1);
}

bool RecordLine::Append(std::u16string_view value) {
    if (encodedSize_ + EncodedArgSize(value) > kMaxEncodedSize)
        return false;
    const size_t start = units_.size();
    ReserveRoom(value.size());
    units_.append(value);
    return Commit(start, false);
}

bool RecordLine::AppendEncoded(const uint8_t* bytes, uint32_t count, bool wide) {
    return AppendWith(count, !wide, [&](char16_t* out) { DecodeUnits(bytes, count, wide, out); });
}

void RecordLine::DecodeUnits(const uint8_t* bytes, uint32_t count, bool wide, char16_t* out) {
    if (wide) {
        for (uint32_t i = 0; i < count; ++i)
            out[i] = static_cast<char16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    } else {
        for (uint32_t i = 0; i < count; ++i)
            out[i] = bytes[i];
    }
}

void RecordLine::ReserveRoom(uint64_t count) {
    ReserveAmortised(ends_, ends_.size() + 1);
    ReserveAmortised(units_, units_.size() + count);
}

bool RecordLine::Commit(size_t start, bool narrow) {
    const std::u16string_view value = std::u16string_view(units_).substr(start);
    // A narrow flag spares the scan; set wrongly, it would count wide units as one byte each.
    const uint64_t size = encodedSize_ + EncodedArgSize(value.size(), !narrow && IsWide(value));
    if (size > kMaxEncodedSize) {
        units_.resize(start);
        return false;
    }
    // ReserveRoom already made space for this end, so the push cannot throw and leave units
    // without one.
    ends_.push_back(static_cast<uint32_t>(units_.size()));
    encodedSize_ = size;
    return true;
}

bool RecordLine::Set(uint32_t index, std::u16string_view value) {
    if (index >= ArgCount()) {
        // Each missing argument is an empty one of two encoded bytes.
        uint64_t missing = uint64_t{index} - ArgCount();
        // Setting index 5 on a line of two arguments adds three empty ones, so 6 bytes besides the
        // value's own.
        if (encodedSize_ + 2 * missing + EncodedArgSize(value) > kMaxEncodedSize)
            return false;
        ReserveAmortised(ends_, uint64_t{index} + 1);
        ReserveAmortised(units_, units_.size() + value.size());
        // Equal ends make the padding arguments empty; Append then becomes argument index.
        ends_.resize(index, static_cast<uint32_t>(units_.size()));
        encodedSize_ += 2 * missing;
        return Append(value);
    }
    uint32_t start = Start(index);
    uint32_t end = ends_[index];
    std::u16string_view old = std::u16string_view(units_).substr(start, end - start);
    uint64_t size = encodedSize_ - EncodedArgSize(old) + EncodedArgSize(value);
    if (size > kMaxEncodedSize)
        return false;
    units_.replace(start, end - start, value);
    int64_t delta = static_cast<int64_t>(value.size()) - static_cast<int64_t>(end - start);
    // Later arguments move with the splice: ends 2, 3, 4 become 4, 5, 6 when the first grows from
    // two units to four.
    for (uint32_t i = index; delta != 0 && i < ArgCount(); ++i)
        ends_[i] = static_cast<uint32_t>(ends_[i] + delta);
    encodedSize_ = size;
    return true;
}

void RecordLine::Clear() {
    units_.clear();
    ends_.clear();
    encodedSize_ = 0;
}

} // namespace kvlib
