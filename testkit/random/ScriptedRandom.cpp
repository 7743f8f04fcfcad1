/*
 * Answers draws from the front of the script and records every bound, even one that fails the
 * test.
 */
#include "testkit/random/ScriptedRandom.h"

#include <gtest/gtest.h>

namespace testkit {

uint32_t ScriptedRandom::Below(uint32_t bound) {
    bounds.push_back(bound);
    if (draws.empty()) {
        ADD_FAILURE() << "unscripted draw below " << bound;
        return 0;
    }
    const uint32_t draw = draws.front();
    draws.pop_front();
    EXPECT_LT(draw, bound) << "scripted draw does not fit";
    // A misfit draw is used up all the same, and 0 stands in for it.
    return draw < bound ? draw : 0;
}

} // namespace testkit
