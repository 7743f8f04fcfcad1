#pragma once
// Time is injected: every wait, time-out and blink reads an IClock, every pause
// goes through an ISleeper, so tests run in virtual time.

#include <cstdint>

namespace platform {

class IClock {
public:
    virtual ~IClock() = default;
    // Milliseconds as a wrapping 32-bit count; callers only take differences.
    virtual uint32_t Milliseconds() = 0;
};

class ISleeper {
public:
    virtual ~ISleeper() = default;
    virtual void Sleep(uint32_t milliseconds) = 0;
};

// steady_clock milliseconds, wrapping at 32 bits.
class SteadyClock final : public IClock {
public:
    uint32_t Milliseconds() override;
};

class ThreadSleeper final : public ISleeper {
public:
    void Sleep(uint32_t milliseconds) override;
};

} // namespace platform
