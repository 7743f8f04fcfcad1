// The EEPROM document's entry list against a plain array, through inserts and
// removals at the front, the back and in between, and its balance under the
// insert orders a crafted document can choose.

#include "app/editors/eeprom/EEPROMEntryList.h"
#include "app/editors/eeprom/EEPROMEntry.h"
#include "testkit/documents/ChainingInsertOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

using namespace app;

namespace {

TEST(EEPROMEntryList, KeepsListOrderThroughInsertsAndRemovalsAnywhere) {
    enum class Where { Front, Back, Anywhere };
    for (Where where : {Where::Front, Where::Back, Where::Anywhere}) {
        SCOPED_TRACE(static_cast<int>(where));
        EEPROMEntryList list;
        std::vector<EEPROMEntryList::Item> expected;
        std::mt19937 random(7);
        int named = 0;
        for (int step = 0; step < 3000; ++step) {
            const bool remove = !expected.empty() && random() % 3 == 0;
            const size_t bound = expected.size() + (remove ? 0 : 1);
            const size_t at = where == Where::Front ? 0 : where == Where::Back ? bound - 1 : random() % bound;
            if (remove) {
                list.erase(at);
                expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
            } else {
                auto entry = std::make_shared<EEPROMEntry>(QString::number(++named));
                list.insert(at, entry);
                expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at), entry);
            }
            ASSERT_EQ(list.size(), expected.size());
            if (!expected.empty()) {
                ASSERT_EQ(list.at(at < expected.size() ? at : 0), expected[at < expected.size() ? at : 0]);
            }
        }
        EXPECT_EQ(list.ToVector(), expected);
        EXPECT_LE(list.Height(), 1.45 * std::log2(expected.size() + 2));
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(list.at(i), expected[i]);
        while (!list.empty())
            list.erase(0);
        EXPECT_TRUE(list.ToVector().empty());
    }
}

// The height bounds the work of every operation and the depth of its
// recursion. Each order inserts count entries numbered 0, 1, 2, ...; the
// chaining order once turned the list into a chain (quadratic opens, and a
// stack overflow at 160,000 entries).
TEST(EEPROMEntryList, StaysBalancedForEveryInsertOrder) {
    constexpr uint32_t kCount = 50000;
    const std::vector<uint32_t> chaining = testkit::ChainingInsertOrder(kCount);
    struct Order {
        const char* name;
        std::function<uint32_t(uint32_t k)> position; // for the k-th insert, k entries in the list
    } orders[] = {
        {"front", [](uint32_t) { return 0u; }},
        {"back", [](uint32_t k) { return k; }},
        {"middle", [](uint32_t k) { return k / 2; }},
        {"second", [](uint32_t k) { return std::min(k, 1u); }},
        {"chaining", [&](uint32_t k) { return chaining[k]; }},
    };
    std::vector<std::shared_ptr<EEPROMEntry>> entries;
    for (uint32_t k = 0; k < kCount; ++k)
        entries.push_back(std::make_shared<EEPROMEntry>(QString()));
    const double bound = 1.45 * std::log2(kCount + 2);
    for (const Order& order : orders) {
        SCOPED_TRACE(order.name);
        EEPROMEntryList list;
        std::vector<uint32_t> positions;
        for (uint32_t k = 0; k < kCount; ++k) {
            const uint32_t at = order.position(k);
            ASSERT_LE(at, k);
            list.insert(at, entries[k]);
            positions.push_back(at);
        }
        EXPECT_EQ(list.size(), kCount);
        EXPECT_LE(list.Height(), bound);
        EXPECT_EQ(list.at(positions.back()), entries.back());
        // Removing in the same order keeps the balance.
        for (uint32_t k = 0; k < kCount / 2; ++k)
            list.erase(std::min<size_t>(order.position(k), list.size() - 1));
        EXPECT_EQ(list.size(), kCount - kCount / 2);
        EXPECT_LE(list.Height(), bound);
    }
}

} // namespace
