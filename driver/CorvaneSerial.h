#pragma once
// The serial port driver for the link adapter's CDC-ACM function: its entry
// point, the framework callbacks it registers and the names it publishes.

#include "driver/kfw/Driver.h"
#include "driver/kfw/UsbTargetDevice.h"

#include <memory>
#include <string>

namespace driver {

inline constexpr char16_t kDeviceNamePrefix[] = u"\\Device\\VellSerial";
inline constexpr char16_t kDosDevicesPrefix[] = u"\\DosDevices\\";
inline constexpr char16_t kSerialCommMap[] = u"SERIALCOMM";
inline constexpr char16_t kPortNameValue[] = u"PortName";
// Full access for the system, read and write for everyone.
inline constexpr char kSecurityDescriptor[] = "D:P(A;;GA;;;SY)(A;;GRGW;;;WD)";
inline constexpr char GUID_DEVINTERFACE_COMPORT[] = "{86E0D1E0-8089-11D0-9CE4-08003E301F73}";
inline constexpr char GUID_DEVINTERFACE_CORVANE_SERIAL[] = "{6399298B-DCEC-4B64-92A4-4DBE5F4160EE}";

// Creates the framework driver with a zeroed device counter.
std::unique_ptr<kfw::Driver> DriverEntry(kfw::System& system);

kfw::NTSTATUS EvtDeviceAdd(kfw::Driver& driver, kfw::DeviceInit& init);
void EvtDeviceContextCleanup(kfw::Device& device);
kfw::NTSTATUS EvtDevicePrepareHardware(kfw::Device& device);
kfw::NTSTATUS EvtDeviceReleaseHardware(kfw::Device& device);
kfw::NTSTATUS EvtDeviceD0Entry(kfw::Device& device);
kfw::NTSTATUS EvtDeviceD0Exit(kfw::Device& device);
void EvtDeviceSurpriseRemoval(kfw::Device& device);
void EvtFileCleanup(kfw::Device& device, kfw::FileObject& file);
void EvtFileClose(kfw::Device& device, kfw::FileObject& file);
void EvtIrpPreprocessPassThrough(kfw::Device& device, kfw::RequestPtr request);
void EvtIrpPreprocessFlush(kfw::Device& device, kfw::RequestPtr request);

// An interface matches when class and subclass are equal and the protocol is
// equal or the wanted protocol is 0xFF.
kfw::UsbInterface* FindInterface(kfw::UsbTargetDevice& usbDevice, uint8_t interfaceClass, uint8_t subClass,
                                 uint8_t protocol);

} // namespace driver
