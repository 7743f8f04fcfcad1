// Display order and overlap marks of EEPROM fields, checked against the
// plain definition: every pair of the address-ordered list compared.

#include "app/editors/eeprom/EEPROMFieldMap.h"

#include <gtest/gtest.h>

#include <random>

using app::EEPROMFieldMap::DisplayOrder;
using app::EEPROMFieldMap::Field;
using app::EEPROMFieldMap::Overlapping;

namespace {

// Insertion by ascending address, equal addresses in reverse list order,
// then every pair j < k with end(j) >= start(k) and start(j) <= end(k).
std::vector<bool> OverlapsPairByPair(const std::vector<Field>& fields, std::vector<int32_t>& order) {
    order.clear();
    for (int32_t i = 0; i < static_cast<int32_t>(fields.size()); ++i) {
        auto at = order.begin();
        // The strict comparison stops at an equal address, so a later field lands in front of an
        // earlier one: two fields at 5 give the order 1, 0.
        while (at != order.end() && fields[*at].address < fields[i].address)
            ++at;
        order.insert(at, i);
    }
    std::vector<bool> marks(fields.size(), false);
    for (size_t j = 0; j < order.size(); ++j) {
        for (size_t k = j + 1; k < order.size(); ++k) {
            const Field& a = fields[order[j]];
            const Field& b = fields[order[k]];
            // Both ends are inclusive, so an empty field ends one before its start. {0, 4} and {3,
            // 0} overlap because 3 >= 3 and 0 <= 2. For {2, 4} and {2, 0} the empty field sorts
            // first and ends at 1, which is below 2, so neither is marked.
            if (a.address + a.length - 1 >= b.address && a.address <= b.address + b.length - 1)
                marks[order[j]] = marks[order[k]] = true;
        }
    }
    return marks;
}

TEST(EEPROMFieldMap, NamedLayouts) {
    struct Case {
        const char* name;
        std::vector<Field> fields;
        // Marks are in list order like the fields, not in address order.
        std::vector<bool> marks;
    } cases[] = {
        {"sharing byte 3", {{0, 4}, {3, 2}}, {true, true}},
        {"touching without sharing", {{0, 4}, {4, 2}}, {false, false}},
        {"empty field inside another", {{0, 4}, {3, 0}}, {true, true}},
        {"empty field at another's start", {{2, 4}, {2, 0}}, {false, false}},
        {"empty field just past another", {{0, 4}, {4, 0}}, {false, false}},
        {"two empty fields at one address", {{5, 0}, {5, 0}}, {false, false}},
        {"one long field over two apart", {{10, 1}, {0, 100}, {50, 1}}, {true, true, true}},
        {"the last address", {{65535, 1}, {65535, 1}}, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Overlapping(c.fields), c.marks);
    }
}

TEST(EEPROMFieldMap, AgreesWithThePairByPairDefinition) {
    std::mt19937 random(26);
    for (int round = 0; round < 3000; ++round) {
        // Zero to eight fields with addresses below 12 and lengths from 0 to 4 keep ties, empty
        // fields and overlaps frequent, and the list itself is sometimes empty.
        std::vector<Field> fields(random() % 9);
        for (Field& f : fields)
            f = {static_cast<int32_t>(random() % 12), static_cast<int32_t>(random() % 5)};
        std::vector<int32_t> order;
        const std::vector<bool> expected = OverlapsPairByPair(fields, order);
        ASSERT_EQ(Overlapping(fields), expected) << "round " << round;
        // The order holds list indexes counted from 0, so equal addresses must come out in exactly
        // the reference's sequence.
        ASSERT_EQ(DisplayOrder(fields), order) << "round " << round;
    }
}

} // namespace
