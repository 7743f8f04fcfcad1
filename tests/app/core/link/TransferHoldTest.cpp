// A transfer is marked from its start to the end of its outermost part.

#include "app/core/link/TransferHold.h"

#include <gtest/gtest.h>

#include <optional>

using namespace app;

namespace {

TEST(TransferHold, ATransferLastsUntilItsOutermostScopeEnds) {
    TransferHold hold;
    EXPECT_FALSE(hold.Active());
    std::optional<TransferHold::Scope> transfer(std::in_place, hold);
    {
        const TransferHold::Scope nested(hold); // a read inside Read Settings
        EXPECT_TRUE(hold.Active());
    }
    EXPECT_TRUE(hold.Active());
    transfer.reset();
    EXPECT_FALSE(hold.Active());
}

} // namespace
