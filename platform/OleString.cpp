/*
 * Manages UTF-16 strings that live in one malloc block: a 32-bit length in bytes, the units, then
 * a terminating zero, with the handle pointing at the first unit. Allocating, replacing and
 * assigning all end in OleStringOverwrite, which reuses or replaces the block and writes the
 * length and terminator.
 */
#include "platform/OleString.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <malloc.h>

namespace platform {
namespace {

// Keeps the whole block size, length field and terminator included, within 32 bits.
constexpr uint32_t kMaxUnits = (std::numeric_limits<uint32_t>::max() - 8) / 2;

uint32_t* Header(OleStr s) {
    return reinterpret_cast<uint32_t*>(s) - 1;
}

// Three units need 4 + (3 + 1) * 2 = 12 bytes.
size_t BlockSize(uint32_t count) {
    return sizeof(uint32_t) + (size_t{count} + 1) * sizeof(char16_t);
}

// Writes the units, or zeros when none are given.
void CopyUnits(char16_t* text, const char16_t* units, uint32_t count) {
    if (units && count)
        std::memcpy(text, units, size_t{count} * sizeof(char16_t));
    else if (count)
        std::memset(text, 0, size_t{count} * sizeof(char16_t));
}

// Whether the units lie inside the string's block.
bool Overlaps(OleStr s, const char16_t* units, uint32_t count) {
    // Compared as integers, because pointers into unrelated blocks have no defined order.
    const auto begin = reinterpret_cast<uintptr_t>(Header(s));
    const auto end = reinterpret_cast<uintptr_t>(s + OleStringLength(s) + 1);
    const auto from = reinterpret_cast<uintptr_t>(units);
    return units && from < end && from + size_t{count} * sizeof(char16_t) > begin;
}

} // namespace

OleStr OleStringAlloc(const char16_t* units, uint32_t count) {
    OleStr s = nullptr;
    if (char16_t* text = OleStringOverwrite(&s, count))
        CopyUnits(text, units, count);
    return s;
}

bool OleStringReAlloc(OleStr* target, const char16_t* units, uint32_t count) {
    if (!target || count > kMaxUnits)
        return false;
    OleStr old = *target;
    // Without overlap the block can be refilled in place; with it, that could overwrite or free
    // the source before it is copied.
    if (!old || !Overlaps(old, units, count)) {
        char16_t* text = OleStringOverwrite(target, count);
        if (!text)
            return false;
        CopyUnits(text, units, count);
        return true;
    }
    // Copy first: the source lives inside the string being replaced.
    OleStr fresh = OleStringAlloc(units, count);
    // On failure the target still holds its old string.
    if (!fresh)
        return false;
    OleStringFree(old);
    *target = fresh;
    return true;
}

char16_t* OleStringOverwrite(OleStr* target, uint32_t count) {
    if (!target || count > kMaxUnits)
        return nullptr;
    // A variable refilled over and over (a caller reading many arguments into
    // one) keeps its block, which mostly needs no allocation.
    void* block = *target ? Header(*target) : nullptr;
    // The usable size can exceed what was requested, so shorter and even slightly longer texts may
    // fit the old block.
    if (!block || malloc_usable_size(block) < BlockSize(count)) {
        // Allocated before the old block is freed, so a failure leaves the string intact.
        void* fresh = std::malloc(BlockSize(count));
        if (!fresh)
            return nullptr;
        std::free(block);
        block = fresh;
    }
    auto* header = static_cast<uint32_t*>(block);
    header[0] = count * 2;
    auto* text = reinterpret_cast<char16_t*>(header + 1);
    text[count] = 0;
    *target = text;
    // The units are not initialised here; the caller has to write all count of them.
    return text;
}

void OleStringFree(OleStr s) {
    if (s)
        std::free(Header(s));
}

uint32_t OleStringLength(OleStr s) {
    return s ? *Header(s) / 2 : 0;
}

std::u16string OleStringRead(const OleStr* s) {
    if (!s || !*s)
        return {};
    return std::u16string(*s, OleStringLength(*s));
}

bool OleStringAssign(OleStr* target, std::u16string_view text) {
    if (!target)
        return false;
    // Tested before the cast below, which would cut a larger size down to 32 bits.
    if (text.size() > kMaxUnits)
        return false;
    return OleStringReAlloc(target, text.data(), static_cast<uint32_t>(text.size()));
}

} // namespace platform
