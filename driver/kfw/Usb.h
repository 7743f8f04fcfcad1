#pragma once
// What the framework knows of a USB device: its configuration's interfaces and
// endpoints, and the bus that carries transfers to it. A simulated device
// implements UsbBus.

#include "driver/kfw/Status.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace driver::kfw {

class Request;

enum class UsbPipeType { Control, Isochronous, Bulk, Interrupt };

struct UsbEndpointDescriptor {
    uint8_t address; // bit 7 set: IN (device to host)
    UsbPipeType type;
    uint16_t maxPacketSize;
};

struct UsbInterfaceDescriptor {
    uint8_t number;
    uint8_t interfaceClass;
    uint8_t interfaceSubClass;
    uint8_t interfaceProtocol;
    std::vector<UsbEndpointDescriptor> endpoints; // of its default setting
};

struct UsbPipeInformation {
    uint32_t maximumPacketSize;
    uint8_t endpointAddress;
    UsbPipeType pipeType;
    uint8_t settingIndex;
    bool IsIn() const { return (endpointAddress & 0x80) != 0; }
};

// The setup stage of a control transfer on the default endpoint.
struct UsbSetupPacket {
    uint8_t requestType; // bit 7 set: device to host; bits 0-4: the recipient (1 an interface)
    uint8_t request;
    uint16_t value;
    uint16_t index;
    uint16_t length;
    bool IsIn() const { return (requestType & 0x80) != 0; }
};

// A transfer handed to the bus; the bus completes the request (status, byte
// count, and its usbdStatus) when the device has answered, maybe at once.
// A control transfer has endpoint 0 and a setup stage; its data stage is
// `buffer` for `length` bytes.
struct UsbTransfer {
    uint8_t endpointAddress;
    uint8_t* buffer;
    size_t length;
    std::optional<UsbSetupPacket> setup;
};

class UsbBus {
public:
    virtual ~UsbBus() = default;
    virtual std::vector<UsbInterfaceDescriptor> ConfigurationInterfaces() = 0;
    virtual NTSTATUS SelectConfiguration() = 0;
    virtual void Submit(Request& request, const UsbTransfer& transfer) = 0;
    // Completes the request with STATUS_CANCELLED if the device has not answered it yet.
    virtual void CancelTransfer(Request& request) = 0;
};

} // namespace driver::kfw
