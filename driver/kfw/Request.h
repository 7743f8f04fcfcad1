#pragma once
// A framework request: its type and parameters, its buffers, the handle it came
// through and its cancel flag. It is completed exactly once with a status and a
// byte count; a second completion is a fault in the driver and throws.
//
// Requests that a driver makes for itself (USB transfers) are reused: `Reuse`
// re-arms one, and completing it runs its completion routine instead of waking
// a waiting caller.

#include "driver/kfw/Dispatcher.h"
#include "driver/kfw/Status.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace driver::kfw {

class FileObject;
class Queue;
class UsbIoTarget;

enum class RequestType {
    Create,
    Read,
    Write,
    DeviceControl,
    QueryInformation,
    SetInformation,
    FlushBuffers,
    Internal
};

class Request : public std::enable_shared_from_this<Request> {
public:
    using CompletionRoutine = std::function<void(Request&)>;

    Request(Dispatcher& dispatcher, RequestType type, FileObject* file = nullptr)
        : dispatcher_(dispatcher), type_(type), file_(file) {}
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    RequestType Type() const { return type_; }
    FileObject* File() const { return file_; }

    // Parameters, set by whoever sends the request.
    uint32_t ioControlCode = 0;
    uint8_t minorFunction = 0;
    uint64_t byteOffset = 0;
    bool hasSystemBuffer = true;
    std::vector<uint8_t> input;  // the write data or a control request's input
    std::vector<uint8_t> output; // sized to the length asked of a read or a control request

    size_t ReadLength() const { return output.size(); }
    size_t WriteLength() const { return input.size(); }
    // A buffer of at least `minimum` bytes, else STATUS_BUFFER_TOO_SMALL.
    NTSTATUS RetrieveInputBuffer(size_t minimum, std::span<const uint8_t>* buffer) const;
    NTSTATUS RetrieveOutputBuffer(size_t minimum, std::span<uint8_t>* buffer);

    void Complete(NTSTATUS status, size_t information);
    bool IsCanceled() const;

    // The caller's side.
    void Cancel();
    bool IsCompleted() const;
    NTSTATUS Status() const;
    size_t Information() const;
    // Waits in real time; the guard only stops a hung test, it is never a time-out rule.
    bool WaitForCompletion(std::chrono::milliseconds guard = std::chrono::seconds(30)) const;

    // Requests a driver sends and reuses.
    void Reuse();
    void SetCompletionRoutine(CompletionRoutine routine) { completion_ = std::move(routine); }
    // Cancels a request that was sent to an I/O target.
    void CancelSentRequest();
    uint32_t usbdStatus = 0; // 0 is success; set by the USB device with the completion

private:
    friend class Queue;
    friend class UsbIoTarget;
    void CompleteLocked(std::unique_lock<std::mutex>& lock, NTSTATUS status, size_t information);

    Dispatcher& dispatcher_;
    const RequestType type_;
    FileObject* const file_;
    bool completed_ = false;
    bool canceled_ = false;
    NTSTATUS status_ = STATUS_PENDING;
    size_t information_ = 0;
    Queue* queuedIn_ = nullptr; // waiting in this queue
    Queue* ownedVia_ = nullptr; // retrieved from this queue, in the driver's hands
    CompletionRoutine completion_;
    std::function<void()> cancelSent_; // set by the I/O target while sent
};

using RequestPtr = std::shared_ptr<Request>;

} // namespace driver::kfw
