#pragma once
// A framework device object: its name, security, exclusivity and context, the
// queues and memory it owns, its links and interfaces, and the entry points
// through which the system (plug and play, power, and the I/O manager acting
// for a program) drives it.

#include "driver/kfw/DeviceInit.h"
#include "driver/kfw/FileObject.h"
#include "driver/kfw/Queue.h"
#include "driver/kfw/System.h"

#include <memory>
#include <vector>

namespace driver::kfw {

class Driver;

class Device {
public:
    struct ContextConfig {
        std::shared_ptr<void> context;
        std::function<void(Device&)> cleanup;
    };

    // Creates the device from `init`; the driver owns it from then on.
    static NTSTATUS Create(Driver& driver, DeviceInit& init, ContextConfig context, Device** device);
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    ~Device();

    template <class T> T& Context() { return *static_cast<T*>(context_.context.get()); }
    Driver& GetDriver() { return driver_; }
    System& GetSystem();
    Dispatcher& GetDispatcher() { return GetSystem().GetDispatcher(); }
    const std::u16string& Name() const { return name_; }
    const std::string& SecurityDescriptor() const { return securityDescriptor_; }
    bool IsExclusive() const { return exclusive_; }
    uint32_t DeviceType() const { return deviceType_; }
    void SetPnpCapabilities(PnpCapabilities capabilities) { capabilities_ = capabilities; }
    PnpCapabilities GetPnpCapabilities() const { return capabilities_; }
    UsbBus* GetUsbBus() { return usbBus_; }

    NTSTATUS CreateQueue(QueueConfig config, Queue** queue);
    NTSTATUS CreateMemory(size_t size, std::vector<uint8_t>** memory);
    // The hardware (device-parameters) key; the caller closes it by letting go.
    NTSTATUS OpenHardwareKey(std::shared_ptr<RegistryKey>* key);
    NTSTATUS CreateSymbolicLink(const std::u16string& link);
    NTSTATUS CreateDeviceInterface(const std::string& interfaceGuid);

    // Hands a preprocessed request on to the framework's queues.
    void DispatchPreprocessed(RequestPtr request);

    // --- The system's side ---
    // A program opens the device: STATUS_ACCESS_DENIED at once when the device is
    // exclusive and open; otherwise the open request goes its way and the caller
    // waits for it. A failed open is given back with ReleaseFile.
    NTSTATUS Open(std::unique_ptr<FileObject>* file, RequestPtr* openRequest);
    void ReleaseFile(std::unique_ptr<FileObject> file);
    void SendRequest(RequestPtr request);
    // The last handle closes: the framework cancels that handle's waiting
    // requests, then runs the cleanup and close callbacks.
    void CleanupAndClose(std::unique_ptr<FileObject> file);
    NTSTATUS PrepareHardware();
    NTSTATUS PowerUp();
    NTSTATUS PowerDown();
    bool IsInD0() const { return inD0_; }
    void SurpriseRemove();

private:
    Device(Driver& driver, DeviceInit& init, ContextConfig context);
    void SetQueuesHeld(bool held);

    Driver& driver_;
    std::u16string name_;
    std::string securityDescriptor_;
    std::map<RequestType, PreprocessRoutine> preprocess_;
    PnpPowerCallbacks pnpPower_;
    FileObjectConfig fileObject_;
    bool exclusive_;
    uint32_t deviceType_;
    std::shared_ptr<RegistryKey> hardwareKey_;
    UsbBus* usbBus_;
    ContextConfig context_;
    PnpCapabilities capabilities_;
    std::vector<std::unique_ptr<Queue>> queues_;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> memory_;
    std::vector<std::u16string> links_;
    std::mutex openMutex_;
    int openHandles_ = 0;
    uint64_t nextFileId_ = 1;
    bool inD0_ = false;
    bool removed_ = false;
    bool hardwarePrepared_ = false;
};

} // namespace driver::kfw
