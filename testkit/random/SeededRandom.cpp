#include "testkit/random/SeededRandom.h"

namespace testkit {

uint32_t SeededRandom::Below(uint32_t bound) {
    // The engine's own draws, not a distribution's: those may differ between
    // standard libraries, and a seed must name the same case everywhere.
    return static_cast<uint32_t>(engine_() % bound);
}

int32_t SeededRandom::Between(int32_t low, int32_t high) {
    return low + static_cast<int32_t>(Below(static_cast<uint32_t>(high - low + 1)));
}

} // namespace testkit
