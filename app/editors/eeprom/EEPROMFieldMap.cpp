#include "app/editors/eeprom/EEPROMFieldMap.h"

#include <algorithm>
#include <numeric>

namespace app::EEPROMFieldMap {

std::vector<int32_t> DisplayOrder(const std::vector<Field>& fields) {
    std::vector<int32_t> order(fields.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        if (fields[a].address != fields[b].address)
            return fields[a].address < fields[b].address;
        return a > b;
    });
    return order;
}

std::vector<bool> Overlapping(const std::vector<Field>& fields) {
    std::vector<bool> marks(fields.size(), false);
    // Fields with bytes, by start, and the addresses of the empty ones.
    std::vector<int32_t> spans;
    std::vector<int32_t> emptyAt;
    for (int32_t i : DisplayOrder(fields)) {
        if (fields[i].length > 0)
            spans.push_back(i);
        else
            emptyAt.push_back(fields[i].address);
    }
    auto start = [&](int32_t i) { return static_cast<int64_t>(fields[i].address); };
    auto end = [&](int32_t i) { return start(i) + fields[i].length - 1; };

    // furthest[k]: the largest end among spans[0..k].
    std::vector<int64_t> furthest(spans.size());
    for (size_t k = 0; k < spans.size(); ++k)
        furthest[k] = std::max(end(spans[k]), k > 0 ? furthest[k - 1] : INT64_MIN);

    for (size_t k = 0; k < spans.size(); ++k) {
        const int32_t i = spans[k];
        // An earlier span reaches this start, or the next one starts inside this span.
        bool overlaps =
            (k > 0 && furthest[k - 1] >= start(i)) || (k + 1 < spans.size() && start(spans[k + 1]) <= end(i));
        // An empty field after this start lies inside it.
        auto inside = std::upper_bound(emptyAt.begin(), emptyAt.end(), start(i));
        overlaps = overlaps || (inside != emptyAt.end() && *inside <= end(i));
        marks[i] = overlaps;
    }
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].length > 0)
            continue;
        // Spans that begin before this address, and whether one reaches it.
        auto before = std::lower_bound(spans.begin(), spans.end(), fields[i].address,
                                       [&](int32_t span, int32_t address) { return start(span) < address; });
        const size_t count = static_cast<size_t>(before - spans.begin());
        marks[i] = count > 0 && furthest[count - 1] >= fields[i].address;
    }
    return marks;
}

} // namespace app::EEPROMFieldMap
