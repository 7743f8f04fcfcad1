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
std::unique_ptr<driver::kfw::Driver> DriverEntry(driver::kfw::System& system);

driver::kfw::NTSTATUS EvtDeviceAdd(driver::kfw::Driver& driver, driver::kfw::DeviceInit& init);
void EvtDeviceContextCleanup(driver::kfw::Device& device);
driver::kfw::NTSTATUS EvtDevicePrepareHardware(driver::kfw::Device& device);
driver::kfw::NTSTATUS EvtDeviceReleaseHardware(driver::kfw::Device& device);
driver::kfw::NTSTATUS EvtDeviceD0Entry(driver::kfw::Device& device);
driver::kfw::NTSTATUS EvtDeviceD0Exit(driver::kfw::Device& device);
void EvtDeviceSurpriseRemoval(driver::kfw::Device& device);
void EvtFileCleanup(driver::kfw::Device& device, driver::kfw::FileObject& file);
void EvtFileClose(driver::kfw::Device& device, driver::kfw::FileObject& file);
void EvtIrpPreprocessPassThrough(driver::kfw::Device& device, driver::kfw::RequestPtr request);
void EvtIrpPreprocessFlush(driver::kfw::Device& device, driver::kfw::RequestPtr request);

// An interface matches when class and subclass are equal and the protocol is
// equal or the wanted protocol is 0xFF.
driver::kfw::UsbInterface* FindInterface(driver::kfw::UsbTargetDevice& usbDevice, uint8_t interfaceClass,
                                         uint8_t subClass, uint8_t protocol);

} // namespace driver
