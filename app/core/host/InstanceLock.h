#pragma once
// Tells whether another instance of the main program runs: every instance
// holds a shared lock on one file for its whole life, so an exclusive lock
// can be had only when no other instance exists.

#include <QString>

namespace app {

class InstanceLock {
public:
    // folder: the instance folder (empty: never reports another instance).
    explicit InstanceLock(const QString& folder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Whether another instance held the lock when this one was created.
    bool PreviousInstance() const { return previous_; }

private:
    int fd_ = -1;
    bool previous_ = false;
};

} // namespace app
