#pragma once
// Kernel events: a notification event stays set until cleared; a
// synchronisation (auto-reset) event wakes one waiter and clears itself.

#include "driver/kfw/Dispatcher.h"
#include "driver/kfw/Status.h"

#include <cstdint>
#include <initializer_list>
#include <optional>

namespace driver::kfw {

enum class EventType { Notification, Synchronization };

class Event {
public:
    Event(Dispatcher& dispatcher, EventType type, bool initiallySet = false)
        : dispatcher_(dispatcher), type_(type), set_(initiallySet) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Clear();
    bool IsSet() const;

    // Waits until one of `events` is set and returns its index (the first set one
    // in order wins, and an auto-reset event is cleared by the wait), or
    // STATUS_TIMEOUT once `timeoutMs` has passed on the dispatcher's clock.
    // No time-out waits for ever. Every event must share one dispatcher.
    static NTSTATUS WaitAny(std::initializer_list<Event*> events, std::optional<uint64_t> timeoutMs);
    NTSTATUS Wait(std::optional<uint64_t> timeoutMs) { return WaitAny({this}, timeoutMs); }

private:
    Dispatcher& dispatcher_;
    const EventType type_;
    bool set_;
};

} // namespace driver::kfw
