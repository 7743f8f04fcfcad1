#include "app/core/base/system/SystemRandom.h"

#include <algorithm>
#include <array>
#include <functional>

namespace app {

namespace {

// The engine's whole state from the device, not one 32-bit word of it.
std::mt19937 SeededEngine() {
    std::random_device device;
    std::array<uint32_t, std::mt19937::state_size> words;
    std::generate(words.begin(), words.end(), std::ref(device));
    std::seed_seq seed(words.begin(), words.end());
    return std::mt19937(seed);
}

} // namespace

SystemRandom::SystemRandom() : engine_(SeededEngine()) {}

uint32_t SystemRandom::Below(uint32_t bound) {
    if (bound <= 1)
        return 0;
    return std::uniform_int_distribution<uint32_t>(0, bound - 1)(engine_);
}

} // namespace app
