#pragma once
// A framework wait lock: a lock that may be held across waits on other objects
// but never across a wait for itself. Lockable, so std::lock_guard takes it.

#include <mutex>

namespace driver::kfw {

class WaitLock {
public:
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }

private:
    std::mutex mutex_;
};

} // namespace driver::kfw
