#pragma once
// The contexts of the driver object and of each device object.

#include "driver/SerialPort.h"
#include "driver/kfw/UnicodeString.h"

#include <atomic>
#include <memory>

namespace driver {

struct DRIVER_CONTEXT {
    std::atomic<uint32_t> devicesCreated{0};
};

struct DEVICE_CONTEXT {
    kfw::UnicodeString<256> deviceName;
    std::unique_ptr<kfw::UsbTargetDevice> usbTargetDevice; // made once, reused by later preparations
    UsbHandles usb;
    SerialPort port;
};

} // namespace driver
