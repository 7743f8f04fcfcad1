#pragma once
// What a driver's device-add callback fills in before it creates a device, and
// what plug and play hands it (the hardware key, the USB device underneath).

#include "driver/kfw/Request.h"
#include "driver/kfw/Status.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace driver::kfw {

class Device;
class FileObject;
class RegistryKey;
class UsbBus;

constexpr uint32_t FILE_DEVICE_SERIAL_PORT = 0x1B;

// A preprocess routine either completes the request or hands it on with
// Device::DispatchPreprocessed.
using PreprocessRoutine = std::function<void(Device&, RequestPtr)>;

struct PnpPowerCallbacks {
    std::function<NTSTATUS(Device&)> prepareHardware;
    std::function<NTSTATUS(Device&)> releaseHardware;
    std::function<NTSTATUS(Device&)> d0Entry;
    std::function<NTSTATUS(Device&)> d0Exit;
    std::function<void(Device&)> surpriseRemoval;
};

struct FileObjectConfig {
    std::function<void(Device&, FileObject&)> create; // none: opens go to the queue bound to them
    std::function<void(Device&, FileObject&)> cleanup;
    std::function<void(Device&, FileObject&)> close;
    bool usesFsContext = false;
};

struct DeviceInit {
    // From plug and play.
    std::shared_ptr<RegistryKey> hardwareKey;
    UsbBus* usbBus = nullptr;

    // Set by the driver.
    std::u16string name;
    std::string securityDescriptor; // SDDL
    std::map<RequestType, PreprocessRoutine> preprocess;
    PnpPowerCallbacks pnpPower;
    FileObjectConfig fileObject;
    bool exclusive = false;
    uint32_t deviceType = 0;
};

struct PnpCapabilities {
    bool removable = false;
    bool surpriseRemovalOk = false;
};

} // namespace driver::kfw
