#pragma once
// A clock that moves only when told; sleeping on it advances it. Time-outs are
// tested in virtual time with it.

#include "platform/Clock.h"

#include <cstdint>

namespace testkit {

class ManualClock final : public platform::IClock, public platform::ISleeper {
public:
    explicit ManualClock(uint32_t start = 0) : now_(start) {}
    uint32_t Milliseconds() override { return now_; }
    void Sleep(uint32_t milliseconds) override { now_ += milliseconds; }
    void Advance(uint32_t milliseconds) { now_ += milliseconds; }
    void Set(uint32_t now) { now_ = now; }

private:
    uint32_t now_;
};

} // namespace testkit
