#pragma once
// A manual framework queue: the framework sorts requests into it and the driver
// takes them out when it wants them. A power-managed queue is held (hands out
// nothing) while the device is not in D0.

#include "driver/kfw/Request.h"

#include <deque>
#include <functional>
#include <optional>

namespace driver::kfw {

struct QueueConfig {
    bool isDefault = false;
    bool powerManaged = true;
    std::optional<RequestType> boundType; // the type the framework sorts into it
    // Called, without any lock held, when a request arrives while the queue dispatches.
    std::function<void()> readyNotification;
};

class Queue {
public:
    Queue(Dispatcher& dispatcher, QueueConfig config) : dispatcher_(dispatcher), config_(std::move(config)) {}
    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;
    ~Queue();

    // STATUS_NO_MORE_ENTRIES when empty, stopped or held.
    NTSTATUS RetrieveNextRequest(RequestPtr* request);
    // Walks the waiting requests without taking them: the one after `after`
    // (null: the first). STATUS_NOT_FOUND when `after` is no longer queued,
    // STATUS_NO_MORE_ENTRIES at the end.
    NTSTATUS FindRequest(const Request* after, RequestPtr* found);

    void Start();
    void Stop();  // keeps accepting, hands out nothing
    void Drain(); // accepts no more, still hands out what waits
    // Cancels every waiting request and accepts no more until Start.
    void Purge();

    struct State {
        bool accepting;
        bool dispatching;
        bool heldByPower;
        size_t queued;
        size_t driverOwned;
    };
    State GetState() const;

    const QueueConfig& Config() const { return config_; }

    // The framework's side.
    // Takes the request or completes it with STATUS_INVALID_DEVICE_STATE when not accepting.
    void Enqueue(RequestPtr request);
    void SetPowerHeld(bool held);
    // Cancels the waiting requests of a handle being cleaned up.
    void CancelRequestsOf(const FileObject* file);

private:
    friend class Request;
    void RemoveLocked(Request* request);
    bool ReadyLocked() const { return dispatching_ && !held_ && !waiting_.empty(); }
    void NotifyIfReady(bool ready);
    void CancelWhere(const std::function<bool(const Request&)>& match);

    Dispatcher& dispatcher_;
    const QueueConfig config_;
    std::deque<RequestPtr> waiting_;
    bool accepting_ = true;
    bool dispatching_ = true;
    bool held_ = false;
    size_t driverOwned_ = 0;
};

} // namespace driver::kfw
