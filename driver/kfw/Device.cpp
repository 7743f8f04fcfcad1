/*
 * Takes a device from creation through power changes to removal and routes its requests to queues.
 * SendRequest offers a request to a preprocess routine first, while Open goes to the create
 * callback or straight to DispatchPreprocessed. inD0_ decides whether power-managed queues are
 * held, and hardwarePrepared_ whether there is hardware to release. openMutex_ guards the open
 * count, the file ids and removed_.
 */
#include "driver/kfw/Device.h"

#include "driver/kfw/Driver.h"

namespace driver::kfw {

NTSTATUS Device::Create(Driver& driver, DeviceInit& init, ContextConfig context, Device** device) {
    if (init.name.empty())
        return STATUS_INVALID_PARAMETER;
    // Names are compared only with this driver's own devices.
    for (const auto& existing : driver.devices_)
        if (existing->name_ == init.name)
            return STATUS_OBJECT_NAME_COLLISION;
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<Device> made(new Device(driver, init, std::move(context)));
    *device = made.get();
    driver.devices_.push_back(std::move(made));
    // AddDevice reads created_ after the callback, which lets it delete the device even when the
    // callback fails after this point.
    driver.created_ = *device;
    return STATUS_SUCCESS;
}

Device::Device(Driver& driver, DeviceInit& init, ContextConfig context)
    : driver_(driver), name_(init.name), securityDescriptor_(init.securityDescriptor),
      preprocess_(init.preprocess), pnpPower_(init.pnpPower), fileObject_(init.fileObject),
      exclusive_(init.exclusive), deviceType_(init.deviceType), hardwareKey_(init.hardwareKey),
      usbBus_(init.usbBus), context_(std::move(context)) {}

// After SurpriseRemove both inD0_ and hardwarePrepared_ are false, so the power-down and release
// callbacks are not run a second time here.
Device::~Device() {
    // Plug and play powers a device down and releases its hardware before it goes.
    PowerDown();
    if (hardwarePrepared_ && pnpPower_.releaseHardware)
        pnpPower_.releaseHardware(*this);
    for (const auto& link : links_)
        GetSystem().DeleteSymbolicLink(link);
    GetSystem().RemoveDeviceInterfaces(name_);
    if (context_.cleanup)
        context_.cleanup(*this);
    // Destroying a queue cancels the requests still waiting in it, so this comes after the context
    // cleanup, which still finds the queues in place.
    queues_.clear();
}

System& Device::GetSystem() {
    return driver_.GetSystem();
}

NTSTATUS Device::CreateQueue(QueueConfig config, Queue** queue) {
    // The vector stores pointers, so the address handed out stays good when more queues are added.
    // CreateMemory relies on the same thing.
    queues_.push_back(std::make_unique<Queue>(GetDispatcher(), std::move(config)));
    *queue = queues_.back().get();
    // Power-managed queues hand nothing out until the device is in D0.
    (*queue)->SetPowerHeld(!inD0_);
    return STATUS_SUCCESS;
}

NTSTATUS Device::CreateMemory(size_t size, std::vector<uint8_t>** memory) {
    memory_.push_back(std::make_unique<std::vector<uint8_t>>(size, 0));
    *memory = memory_.back().get();
    return STATUS_SUCCESS;
}

NTSTATUS Device::OpenHardwareKey(std::shared_ptr<RegistryKey>* key) {
    if (!hardwareKey_)
        return STATUS_OBJECT_NAME_NOT_FOUND;
    *key = hardwareKey_;
    return STATUS_SUCCESS;
}

NTSTATUS Device::CreateSymbolicLink(const std::u16string& link) {
    const NTSTATUS status = GetSystem().CreateSymbolicLink(link, name_);
    // Only links that were really created are remembered, because the destructor deletes each one
    // in the list.
    if (NT_SUCCESS(status))
        links_.push_back(link);
    return status;
}

NTSTATUS Device::CreateDeviceInterface(const std::string& interfaceGuid) {
    return GetSystem().RegisterDeviceInterface(interfaceGuid, name_);
}

// A queue bound to the request's type wins over the default queue, wherever each stands in the
// list. The loop does not stop at a match, so among equal candidates the last one created is used.
void Device::DispatchPreprocessed(RequestPtr request) {
    Queue* target = nullptr;
    Queue* fallback = nullptr;
    for (const auto& queue : queues_) {
        if (queue->Config().boundType == request->Type())
            target = queue.get();
        if (queue->Config().isDefault)
            fallback = queue.get();
    }
    // Only these four types may fall back to the default queue. Another type needs a queue bound
    // to it.
    const bool queueable = request->Type() == RequestType::Read || request->Type() == RequestType::Write ||
                           request->Type() == RequestType::DeviceControl ||
                           request->Type() == RequestType::Create;
    if (!target && queueable)
        target = fallback;
    // This test comes before the zero-length one, so an empty read with no queue to go to fails
    // instead of succeeding.
    if (!target) {
        request->Complete(STATUS_INVALID_DEVICE_REQUEST, 0);
        return;
    }
    // Zero-length reads and writes never reach the driver.
    if ((request->Type() == RequestType::Read && request->ReadLength() == 0) ||
        (request->Type() == RequestType::Write && request->WriteLength() == 0)) {
        request->Complete(STATUS_SUCCESS, 0);
        return;
    }
    target->Enqueue(std::move(request));
}

// Success here means only that the open was sent. Without a create callback its outcome arrives
// through openRequest, and the handle stays counted until ReleaseFile even if that request fails.
NTSTATUS Device::Open(std::unique_ptr<FileObject>* file, RequestPtr* openRequest) {
    {
        std::lock_guard lock(openMutex_);
        if (removed_)
            return STATUS_DELETE_PENDING;
        if (exclusive_ && openHandles_ > 0)
            return STATUS_ACCESS_DENIED;
        // Test and increment share one lock, so two simultaneous opens of an exclusive device
        // cannot both pass.
        ++openHandles_;
        *file = std::make_unique<FileObject>(nextFileId_++);
    }
    *openRequest = std::make_shared<Request>(GetDispatcher(), RequestType::Create, file->get());
    if (fileObject_.create) {
        fileObject_.create(*this, **file);
        (*openRequest)->Complete(STATUS_SUCCESS, 0);
        return STATUS_SUCCESS;
    }
    DispatchPreprocessed(*openRequest);
    return STATUS_SUCCESS;
}

void Device::ReleaseFile(std::unique_ptr<FileObject> file) {
    if (!file)
        return;
    std::lock_guard lock(openMutex_);
    --openHandles_;
}

void Device::SendRequest(RequestPtr request) {
    auto routine = preprocess_.find(request->Type());
    // From here the routine owns the request. An empty function in the map counts as no routine.
    if (routine != preprocess_.end() && routine->second) {
        routine->second(*this, std::move(request));
        return;
    }
    DispatchPreprocessed(std::move(request));
}

// Waiting requests are matched by the file's address, and both callbacks use the object, so it is
// released last. Requests the driver has already taken out of a queue are not cancelled here.
void Device::CleanupAndClose(std::unique_ptr<FileObject> file) {
    for (const auto& queue : queues_)
        queue->CancelRequestsOf(file.get());
    if (fileObject_.cleanup)
        fileObject_.cleanup(*this, *file);
    if (fileObject_.close)
        fileObject_.close(*this, *file);
    ReleaseFile(std::move(file));
}

NTSTATUS Device::PrepareHardware() {
    const NTSTATUS status = pnpPower_.prepareHardware ? pnpPower_.prepareHardware(*this) : STATUS_SUCCESS;
    hardwarePrepared_ = NT_SUCCESS(status);
    return status;
}

// The d0Entry callback runs while power-managed queues are still held. If it fails, they stay held
// and inD0_ stays false, so a later call tries again.
NTSTATUS Device::PowerUp() {
    if (inD0_)
        return STATUS_SUCCESS;
    const NTSTATUS status = pnpPower_.d0Entry ? pnpPower_.d0Entry(*this) : STATUS_SUCCESS;
    if (!NT_SUCCESS(status))
        return status;
    inD0_ = true;
    // Releasing the queues can run ready notifications, so inD0_ must already be true.
    SetQueuesHeld(false);
    return status;
}

NTSTATUS Device::PowerDown() {
    if (!inD0_)
        return STATUS_SUCCESS;
    // Queues are held before d0Exit, so the driver gets no new request from a power-managed queue
    // while it powers down. The device counts as out of D0 whatever d0Exit returns.
    SetQueuesHeld(true);
    inD0_ = false;
    return pnpPower_.d0Exit ? pnpPower_.d0Exit(*this) : STATUS_SUCCESS;
}

// Setting removed_ first makes new opens fail with STATUS_DELETE_PENDING while the callbacks run.
// The lock is dropped before them, so they do not run under openMutex_.
void Device::SurpriseRemove() {
    {
        std::lock_guard lock(openMutex_);
        removed_ = true;
    }
    if (pnpPower_.surpriseRemoval)
        pnpPower_.surpriseRemoval(*this);
    PowerDown();
    if (hardwarePrepared_ && pnpPower_.releaseHardware)
        pnpPower_.releaseHardware(*this);
    // Cleared so that the destructor does not release the hardware again.
    hardwarePrepared_ = false;
    // Requests waiting for a device that is gone are cancelled.
    for (const auto& queue : queues_)
        if (queue->Config().powerManaged)
            queue->Purge();
}

// SetPowerHeld ignores queues that are not power-managed, so the loop needs no test.
void Device::SetQueuesHeld(bool held) {
    for (const auto& queue : queues_)
        queue->SetPowerHeld(held);
}

} // namespace driver::kfw
