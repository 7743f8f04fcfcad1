#pragma once
// The real source of chance: an engine seeded from the system's random device,
// so two programs started in the same second draw different numbers.

#include "app/core/base/system/IRandom.h"

#include <random>

namespace app {

class SystemRandom final : public IRandom {
public:
    SystemRandom();
    uint32_t Below(uint32_t bound) override;

private:
    std::mt19937 engine_;
};

} // namespace app
