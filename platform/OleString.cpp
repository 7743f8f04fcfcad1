#include "platform/OleString.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace platform {
namespace {

constexpr uint32_t kMaxUnits = (std::numeric_limits<uint32_t>::max() - 8) / 2;

uint32_t* Header(OleStr s) { return reinterpret_cast<uint32_t*>(s) - 1; }

} // namespace

OleStr OleStringAlloc(const char16_t* units, uint32_t count) {
    if (count > kMaxUnits)
        return nullptr;
    auto* block = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) + (size_t{count} + 1) * sizeof(char16_t)));
    if (!block)
        return nullptr;
    block[0] = count * 2;
    auto* text = reinterpret_cast<char16_t*>(block + 1);
    if (units && count)
        std::memcpy(text, units, size_t{count} * sizeof(char16_t));
    else if (count)
        std::memset(text, 0, size_t{count} * sizeof(char16_t));
    text[count] = 0;
    return text;
}

bool OleStringReAlloc(OleStr* target, const char16_t* units, uint32_t count) {
    if (!target)
        return false;
    // Copy first: the source may live inside the string being replaced.
    OleStr fresh = OleStringAlloc(units, count);
    if (!fresh)
        return false;
    OleStringFree(*target);
    *target = fresh;
    return true;
}

void OleStringFree(OleStr s) {
    if (s)
        std::free(Header(s));
}

uint32_t OleStringLength(OleStr s) { return s ? *Header(s) / 2 : 0; }

std::u16string OleStringRead(const OleStr* s) {
    if (!s || !*s)
        return {};
    return std::u16string(*s, OleStringLength(*s));
}

bool OleStringAssign(OleStr* target, std::u16string_view text) {
    if (!target)
        return false;
    if (text.size() > kMaxUnits)
        return false;
    return OleStringReAlloc(target, text.data(), static_cast<uint32_t>(text.size()));
}

} // namespace platform
