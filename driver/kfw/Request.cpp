/*
 * Takes a request from buffer retrieval to its single completion, with the completion and cancel
 * state guarded by the dispatcher's mutex. Complete and the queued branch of Cancel both end in
 * CompleteLocked, which detaches the request from its queue, records the result, announces it and
 * then runs the completion routine. A sent request is cancelled through the callback its I/O
 * target installed.
 */
#include "driver/kfw/Request.h"

#include "driver/kfw/Queue.h"

#include <stdexcept>

namespace driver::kfw {

NTSTATUS Request::RetrieveInputBuffer(size_t minimum, std::span<const uint8_t>* buffer) const {
    // An empty buffer is refused even for a minimum of 0, so success always yields at least one
    // byte.
    if (input.size() < minimum || input.empty())
        return STATUS_BUFFER_TOO_SMALL;
    *buffer = std::span<const uint8_t>(input);
    return STATUS_SUCCESS;
}

NTSTATUS Request::RetrieveOutputBuffer(size_t minimum, std::span<uint8_t>* buffer) {
    if (output.size() < minimum || output.empty())
        return STATUS_BUFFER_TOO_SMALL;
    *buffer = std::span<uint8_t>(output);
    return STATUS_SUCCESS;
}

void Request::Complete(NTSTATUS status, size_t information) {
    std::unique_lock lock(dispatcher_.Mutex());
    CompleteLocked(lock, status, information);
}

// The caller passes the lock held and gets it back held, but it is released while a completion
// routine runs, so state read earlier may have changed. With a routine set, the request must be
// owned by a shared_ptr.
void Request::CompleteLocked(std::unique_lock<std::mutex>& lock, NTSTATUS status, size_t information) {
    if (completed_)
        throw std::logic_error("request completed twice");
    if (queuedIn_)
        queuedIn_->RemoveLocked(this);
    if (ownedVia_) {
        --ownedVia_->driverOwned_;
        ownedVia_ = nullptr;
    }
    completed_ = true;
    status_ = status;
    information_ = information;
    cancelSent_ = nullptr;
    dispatcher_.Announce();
    if (completion_) {
        // The routine may send the request again or set events: run it unlocked,
        // keeping the request alive while it runs.
        auto self = shared_from_this();
        lock.unlock();
        completion_(*this);
        lock.lock();
    }
}

bool Request::IsCanceled() const {
    std::lock_guard lock(dispatcher_.Mutex());
    return canceled_;
}

void Request::Cancel() {
    std::unique_lock lock(dispatcher_.Mutex());
    if (completed_)
        return;
    canceled_ = true;
    dispatcher_.Announce();
    if (queuedIn_) {
        // A request still waiting in a queue is the framework's to cancel.
        CompleteLocked(lock, STATUS_CANCELLED, 0);
        return;
    }
    // Copied under the lock because completion clears the member, and called unlocked because
    // cancelling may complete the request, which takes the same mutex.
    auto cancelSent = cancelSent_;
    lock.unlock();
    if (cancelSent)
        cancelSent();
}

void Request::CancelSentRequest() {
    Cancel();
}

bool Request::IsCompleted() const {
    std::lock_guard lock(dispatcher_.Mutex());
    return completed_;
}

NTSTATUS Request::Status() const {
    std::lock_guard lock(dispatcher_.Mutex());
    return status_;
}

size_t Request::Information() const {
    std::lock_guard lock(dispatcher_.Mutex());
    return information_;
}

bool Request::WaitForCompletion(std::chrono::milliseconds guard) const {
    const auto until = std::chrono::steady_clock::now() + guard;
    std::unique_lock lock(dispatcher_.Mutex());
    while (!completed_) {
        if (!dispatcher_.WaitReal(lock, until) && !completed_)
            return false;
    }
    return true;
}

// Buffers, parameters and the completion routine are kept; only the result and cancel state are
// reset.
void Request::Reuse() {
    std::lock_guard lock(dispatcher_.Mutex());
    completed_ = false;
    canceled_ = false;
    status_ = STATUS_PENDING;
    information_ = 0;
    usbdStatus = 0;
    cancelSent_ = nullptr;
}

} // namespace driver::kfw
