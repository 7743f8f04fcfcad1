#pragma once
// A first-in first-out queue of shared events between one producing worker and
// one polling owner, guarded by one mutex.

#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace EventHelp {

template <typename EventT> class EventMixin {
public:
    bool HasEvents() const {
        std::lock_guard lock(mutex_);
        return !queue_.empty();
    }

    std::shared_ptr<EventT> PopEvent() {
        std::lock_guard lock(mutex_);
        if (queue_.empty())
            throw std::runtime_error("No queued events!");
        std::shared_ptr<EventT> event = std::move(queue_.front());
        queue_.pop_front();
        return event;
    }

    void PushEvent(std::shared_ptr<EventT> event) {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(event));
    }

protected:
    void DropEvents() {
        std::lock_guard lock(mutex_);
        queue_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::deque<std::shared_ptr<EventT>> queue_;
};

} // namespace EventHelp
