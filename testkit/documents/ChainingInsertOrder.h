#pragma once
// An order of inserts that a crafted document can choose against a list kept
// balanced by a fixed sequence of pseudo-random priorities: the k-th insert
// goes where the list stays sorted by the k-th number of xorshift32 from seed
// 0x9E3779B9, largest first. A tree shaped by those numbers as heap
// priorities becomes a chain, so each insert costs the whole list and the
// tree's recursion is as deep as the list is long.

#include <cstdint>
#include <vector>

namespace testkit {

// The 0-based insert positions, one per insert, for count inserts.
std::vector<uint32_t> ChainingInsertOrder(uint32_t count);

} // namespace testkit
