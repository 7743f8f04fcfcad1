/*
 * Keeps event flags under the dispatcher's mutex. Set announces each change, and WaitAny tests its
 * events again after every wake. Testing and auto-reset happen under one lock, so one Set releases
 * one waiter.
 */
#include "driver/kfw/Event.h"

#include <stdexcept>

namespace driver::kfw {

void Event::Set() {
    std::lock_guard lock(dispatcher_.Mutex());
    set_ = true;
    dispatcher_.Announce();
}

void Event::Clear() {
    std::lock_guard lock(dispatcher_.Mutex());
    set_ = false;
}

bool Event::IsSet() const {
    std::lock_guard lock(dispatcher_.Mutex());
    return set_;
}

NTSTATUS Event::WaitAny(std::initializer_list<Event*> events, std::optional<uint64_t> timeoutMs) {
    if (events.size() == 0)
        throw std::invalid_argument("WaitAny needs an event");
    Dispatcher& dispatcher = (*events.begin())->dispatcher_;
    std::unique_lock lock(dispatcher.Mutex());
    std::optional<uint64_t> deadline;
    // Fixed once, so wakes for unrelated changes do not lengthen the wait: 1000 on the clock plus
    // 50 gives 1050.
    if (timeoutMs)
        deadline = dispatcher.Clock().NowMs() + *timeoutMs;
    for (;;) {
        NTSTATUS index = 0;
        for (Event* event : events) {
            if (event->set_) {
                if (event->type_ == EventType::Synchronization)
                    event->set_ = false;
                return index;
            }
            ++index;
        }
        // Events are tested first, so a time-out of 0 works as a poll.
        if (deadline && dispatcher.Clock().NowMs() >= *deadline)
            return STATUS_TIMEOUT;
        dispatcher.Wait(lock, deadline);
    }
}

} // namespace driver::kfw
