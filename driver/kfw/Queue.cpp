/*
 * Keeps requests in arrival order until the driver takes them or they are cancelled. Three
 * separate gates apply: accepting_ governs Enqueue, while dispatching_ and held_ govern
 * RetrieveNextRequest. All of this state changes under the dispatcher's mutex. The ready
 * notification is called after that lock is released, so it may call back into the queue.
 */
#include "driver/kfw/Queue.h"

#include <algorithm>

namespace driver::kfw {

Queue::~Queue() {
    // Nothing may be left waiting for a queue that is gone.
    CancelWhere([](const Request&) { return true; });
}

NTSTATUS Queue::RetrieveNextRequest(RequestPtr* request) {
    std::lock_guard lock(dispatcher_.Mutex());
    if (!dispatching_ || held_ || waiting_.empty())
        return STATUS_NO_MORE_ENTRIES;
    *request = waiting_.front();
    // The request passes from the queue to the driver. ownedVia_ records which queue's count
    // Enqueue must lower if the driver forwards it.
    waiting_.pop_front();
    (*request)->queuedIn_ = nullptr;
    (*request)->ownedVia_ = this;
    ++driverOwned_;
    return STATUS_SUCCESS;
}

// The gates are not consulted, so waiting requests can be found even while the queue is stopped or
// held. The pointer in after is only compared, never followed.
NTSTATUS Queue::FindRequest(const Request* after, RequestPtr* found) {
    std::lock_guard lock(dispatcher_.Mutex());
    auto next = waiting_.begin();
    if (after) {
        auto at = std::find_if(waiting_.begin(), waiting_.end(),
                               [after](const RequestPtr& r) { return r.get() == after; });
        if (at == waiting_.end())
            return STATUS_NOT_FOUND;
        next = std::next(at);
    }
    if (next == waiting_.end())
        return STATUS_NO_MORE_ENTRIES;
    *found = *next;
    return STATUS_SUCCESS;
}

void Queue::Start() {
    bool ready;
    {
        std::lock_guard lock(dispatcher_.Mutex());
        // Undoes Stop, Drain and Purge alike, but a power hold stays in force.
        accepting_ = dispatching_ = true;
        ready = ReadyLocked();
    }
    NotifyIfReady(ready);
}

void Queue::Stop() {
    std::lock_guard lock(dispatcher_.Mutex());
    dispatching_ = false;
}

void Queue::Drain() {
    std::lock_guard lock(dispatcher_.Mutex());
    accepting_ = false;
}

void Queue::Purge() {
    {
        std::lock_guard lock(dispatcher_.Mutex());
        // Accepting ends before the cancelling starts, so no request can slip in behind it.
        accepting_ = false;
    }
    CancelWhere([](const Request&) { return true; });
}

Queue::State Queue::GetState() const {
    std::lock_guard lock(dispatcher_.Mutex());
    return {accepting_, dispatching_, held_, waiting_.size(), driverOwned_};
}

void Queue::Enqueue(RequestPtr request) {
    bool ready;
    {
        std::unique_lock lock(dispatcher_.Mutex());
        if (request->ownedVia_) {
            // Forwarded by the driver: it leaves the driver's hands.
            --request->ownedVia_->driverOwned_;
            request->ownedVia_ = nullptr;
        }
        if (!accepting_) {
            request->CompleteLocked(lock, STATUS_INVALID_DEVICE_STATE, 0);
            return;
        }
        // A request marked cancelled before it gets here is completed at once and never waits.
        if (request->canceled_) {
            request->CompleteLocked(lock, STATUS_CANCELLED, 0);
            return;
        }
        request->queuedIn_ = this;
        waiting_.push_back(std::move(request));
        dispatcher_.Announce();
        // Readiness is decided under the lock but acted on after it, so another thread may have
        // emptied the queue by the time the notification runs.
        ready = ReadyLocked();
    }
    NotifyIfReady(ready);
}

void Queue::SetPowerHeld(bool held) {
    if (!config_.powerManaged)
        return;
    bool ready;
    {
        std::lock_guard lock(dispatcher_.Mutex());
        held_ = held;
        // Lifting the hold gives one notification for everything that gathered meanwhile, so the
        // driver should retrieve until the queue is empty.
        ready = ReadyLocked();
    }
    NotifyIfReady(ready);
}

void Queue::CancelRequestsOf(const FileObject* file) {
    CancelWhere([file](const Request& r) { return r.File() == file; });
}

void Queue::RemoveLocked(Request* request) {
    auto at = std::find_if(waiting_.begin(), waiting_.end(),
                           [request](const RequestPtr& r) { return r.get() == request; });
    // A request that is no longer in the list is tolerated.
    if (at != waiting_.end())
        waiting_.erase(at);
    request->queuedIn_ = nullptr;
}

void Queue::NotifyIfReady(bool ready) {
    if (ready && config_.readyNotification)
        config_.readyNotification();
}

// Each pass searches from the front again, since completing a request changes waiting_ and makes
// the iterator unusable. The loop ends because completion takes the request out of the list; one
// left there would be found again for ever.
void Queue::CancelWhere(const std::function<bool(const Request&)>& match) {
    std::unique_lock lock(dispatcher_.Mutex());
    for (;;) {
        auto at =
            std::find_if(waiting_.begin(), waiting_.end(), [&](const RequestPtr& r) { return match(*r); });
        if (at == waiting_.end())
            return;
        RequestPtr request = *at; // keeps it alive through its completion
        request->canceled_ = true;
        request->CompleteLocked(lock, STATUS_CANCELLED, 0);
    }
}

} // namespace driver::kfw
