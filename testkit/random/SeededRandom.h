#pragma once
// A source of chance that draws the same numbers for the same seed, for tests
// that generate many cases: a failure names its seed and can be replayed.

#include "app/core/base/system/IRandom.h"

#include <cstdint>
#include <random>

namespace testkit {

class SeededRandom final : public app::IRandom {
public:
    explicit SeededRandom(uint32_t seed) : engine_(seed) {}
    uint32_t Below(uint32_t bound) override;
    // A number in [low, high].
    int32_t Between(int32_t low, int32_t high);
    // True one time in `times`.
    bool OneIn(uint32_t times) { return Below(times) == 0; }

private:
    std::mt19937 engine_;
};

} // namespace testkit
