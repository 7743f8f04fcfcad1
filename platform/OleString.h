#pragma once
// Length-prefixed UTF-16 strings that cross the library boundary by reference.
// An OleStr points at the first unit of a heap block laid out as
// [uint32 byte count][units][one zero unit]; a null OleStr is the empty string.
// The block belongs to whoever holds the variable: the library reallocates the
// caller's variable for results and never keeps it.

#include <cstdint>
#include <string>
#include <string_view>

using OleStr = char16_t*;

namespace platform {

OleStr OleStringAlloc(const char16_t* units, uint32_t count);
// Replaces *target with a copy of the units; returns false (and leaves *target) when memory runs out.
bool OleStringReAlloc(OleStr* target, const char16_t* units, uint32_t count);
void OleStringFree(OleStr s);
uint32_t OleStringLength(OleStr s);

std::u16string OleStringRead(const OleStr* s);
// Stores the text into the caller's variable; a null variable pointer is ignored.
bool OleStringAssign(OleStr* target, std::u16string_view text);
// Gives the caller's variable count units to write (their content is left
// undefined), reusing its block when it is large enough; null (and the
// variable unchanged) when memory runs out or the variable pointer is null.
char16_t* OleStringOverwrite(OleStr* target, uint32_t count);

} // namespace platform
