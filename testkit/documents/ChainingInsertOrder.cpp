#include "testkit/documents/ChainingInsertOrder.h"

#include <algorithm>
#include <numeric>

namespace testkit {

std::vector<uint32_t> ChainingInsertOrder(uint32_t count) {
    std::vector<uint32_t> priorities(count);
    uint32_t seed = 0x9E3779B9u;
    for (uint32_t& priority : priorities) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        priority = seed;
    }
    // Each insert's rank among all priorities, largest first.
    std::vector<uint32_t> byPriority(count);
    std::iota(byPriority.begin(), byPriority.end(), 0u);
    std::sort(byPriority.begin(), byPriority.end(),
              [&](uint32_t a, uint32_t b) { return priorities[a] > priorities[b]; });
    std::vector<uint32_t> rank(count);
    for (uint32_t r = 0; r < count; ++r)
        rank[byPriority[r]] = r;
    // The position of an insert is the number of earlier inserts of a larger
    // priority, counted in a Fenwick tree over the ranks.
    std::vector<uint32_t> tree(count + 1, 0);
    std::vector<uint32_t> positions;
    positions.reserve(count);
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t larger = 0;
        for (uint32_t i = rank[k]; i > 0; i -= i & (0 - i))
            larger += tree[i];
        positions.push_back(larger);
        for (uint32_t i = rank[k] + 1; i <= count; i += i & (0 - i))
            ++tree[i];
    }
    return positions;
}

} // namespace testkit
