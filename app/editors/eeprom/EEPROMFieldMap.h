#pragma once
// Where the fields of an EEPROM document lie relative to each other: the
// order in which the editor shows them and which of them overlap. Both take
// O(n log n), so a document with very many fields stays quick to arrange.

#include <cstdint>
#include <vector>

namespace app::EEPROMFieldMap {

struct Field {
    int32_t address;
    int32_t length;
};

// List positions (0-based) by ascending address; fields with equal
// addresses come in the reverse of their list order.
std::vector<int32_t> DisplayOrder(const std::vector<Field>& fields);

// Per list position, whether that field overlaps another. Ranges are
// inclusive (Address .. Address + Length - 1), so touching ends overlap; a
// zero-length field overlaps only a field whose range holds its address
// and begins before it.
std::vector<bool> Overlapping(const std::vector<Field>& fields);

} // namespace app::EEPROMFieldMap
