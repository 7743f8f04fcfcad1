#pragma once
// One record line: an ordered list of UTF-16 arguments. The units of all
// arguments sit in one string with the end offset of each argument beside it,
// so a line read from a file costs little more memory than its encoded bytes.
// The line also tracks its encoded size, so it never grows beyond what a
// record file can hold and load again.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvlib {

class RecordLine {
public:
    // Largest decompressed body a record file may have, for both saving and loading.
    static constexpr uint32_t kMaxBodySize = 128u << 20;
    // A line is stored as a blob (up to 5 length bytes, then the line) inside the body.
    static constexpr uint64_t kMaxEncodedSize = kMaxBodySize - 5;

    uint32_t ArgCount() const { return static_cast<uint32_t>(ends_.size()); }
    // Callers pass index < ArgCount().
    std::u16string_view Arg(uint32_t index) const;
    // Bytes the line takes when encoded (without its blob length).
    uint64_t EncodedSize() const { return encodedSize_; }

    // Both return false and leave the line as it was when the line would
    // outgrow kMaxEncodedSize.
    bool Append(std::u16string_view value);
    // Appends an argument of count units that fill(char16_t*) writes in place; false as Append.
    // narrow: the caller knows that no unit is above 255, so the units need no scan.
    template <typename Fill> bool AppendWith(uint32_t count, bool narrow, Fill&& fill) {
        const size_t start = units_.size();
        ReserveRoom(count);
        units_.resize(start + count);
        fill(units_.data() + start);
        return Commit(start, narrow);
    }
    // Appends an argument of count units as a record file stores them: one byte
    // each, or two (high byte first) when wide; false as Append.
    bool AppendEncoded(const uint8_t* bytes, uint32_t count, bool wide);
    // Writes the count units stored at bytes (as AppendEncoded reads them) to out.
    static void DecodeUnits(const uint8_t* bytes, uint32_t count, bool wide, char16_t* out);
    // Grows the line with empty arguments up to index, then sets argument index.
    bool Set(uint32_t index, std::u16string_view value);
    void Clear();

    // Whether an argument needs two bytes per unit.
    static bool IsWide(std::u16string_view value);
    static uint64_t EncodedArgSize(std::u16string_view value);
    static uint64_t EncodedArgSize(uint64_t count, bool wide);

private:
    // Room for one more argument of count units, so that a failed append changes nothing.
    void ReserveRoom(uint64_t count);
    // Keeps the units from start on as a new argument, or drops them when the line would outgrow its limit.
    bool Commit(size_t start, bool narrow);
    uint32_t Start(uint32_t index) const { return index == 0 ? 0 : ends_[index - 1]; }

    std::u16string units_;
    std::vector<uint32_t> ends_;
    uint64_t encodedSize_ = 0;
};

} // namespace kvlib
