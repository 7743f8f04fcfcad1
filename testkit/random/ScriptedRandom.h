#pragma once
// A source of chance that answers scripted draws in order, so a test knows
// what the program picks. It fails the test on a draw that was not scripted
// or that does not fit the bound asked for.

#include "app/core/base/system/IRandom.h"

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace testkit {

class ScriptedRandom final : public app::IRandom {
public:
    ScriptedRandom() = default;
    explicit ScriptedRandom(std::deque<uint32_t> script) : draws(std::move(script)) {}
    uint32_t Below(uint32_t bound) override;

    std::deque<uint32_t> draws;   // still to come
    std::vector<uint32_t> bounds; // asked for, in order
};

} // namespace testkit
