#include "testkit/driver/VirtualTickClock.h"

#include <algorithm>
#include <vector>

namespace testkit {

void VirtualTickClock::WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                                 uint64_t deadlineMs) {
    std::list<Sleeper>::iterator self;
    {
        std::lock_guard guard(mutex_);
        self = sleepers_.insert(sleepers_.end(), Sleeper{&cv, lock.mutex(), deadlineMs});
        sleepersChanged_.notify_all();
    }
    // Advance notifies under the sleeper's own lock, which we hold until cv.wait
    // releases it, so no advance is missed between this check and the wait.
    if (now_.load() < deadlineMs)
        cv.wait(lock);
    std::lock_guard guard(mutex_);
    sleepers_.erase(self);
}

void VirtualTickClock::Advance(uint64_t milliseconds) {
    now_ += milliseconds;
    std::vector<Sleeper> toWake;
    {
        std::lock_guard guard(mutex_);
        toWake.assign(sleepers_.begin(), sleepers_.end());
    }
    for (const Sleeper& sleeper : toWake) {
        std::lock_guard guard(*sleeper.mutex);
        sleeper.cv->notify_all();
    }
}

bool VirtualTickClock::WaitForSleeper(uint64_t deadlineMs, std::chrono::milliseconds guard) {
    std::unique_lock lock(mutex_);
    return sleepersChanged_.wait_for(lock, guard, [&] {
        return std::any_of(sleepers_.begin(), sleepers_.end(),
                           [&](const Sleeper& s) { return s.deadline == deadlineMs; });
    });
}

} // namespace testkit
