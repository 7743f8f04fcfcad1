// The EEPROM document's entry list against a plain array, through inserts and
// removals at the front, the back and in between.

#include "app/editors/eeprom/EEPROMEntryList.h"
#include "app/editors/eeprom/EEPROMEntry.h"

#include <gtest/gtest.h>

#include <random>

using namespace app;

namespace {

// Applies the same random inserts and removals to the list and to a std::vector, which serves as
// the model. Each step compares the sizes and one item, and the full comparison of ToVector and at
// follows once per mode, before the list is emptied from the front. The fixed seed makes a failing
// step repeatable.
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
            // An insert may also go behind the last item, a removal may not. With 5 items, Back
            // therefore gives 5 for an insert and 4 for a removal.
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
                // After a removal at the back, at equals the new size, so item 0 is compared
                // instead.
                ASSERT_EQ(list.at(at < expected.size() ? at : 0), expected[at < expected.size() ? at : 0]);
            }
        }
        EXPECT_EQ(list.ToVector(), expected);
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(list.at(i), expected[i]);
        while (!list.empty())
            list.erase(0);
        EXPECT_TRUE(list.ToVector().empty());
    }
}

} // namespace
