#pragma once
// The program's source of chance. Every random choice goes through one so
// that tests can script the draws and expect a known result.

#include <cstdint>

namespace app {

class IRandom {
public:
    virtual ~IRandom() = default;
    // A number drawn uniformly from [0, bound); bound must be at least 1.
    virtual uint32_t Below(uint32_t bound) = 0;
};

} // namespace app
