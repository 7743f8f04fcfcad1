#pragma once
// The FTDI chip library as one table of plain functions. The real table is
// built from libftdi1, loaded by its soname "libftdi1.so.2" on first use and
// kept loaded for the life of the process; a test installs a fake table in
// its place. A machine without libftdi1 has no table, which only removes FTDI
// adapters: native adapters never need it.
//
// Every function returns kFtdiOk (0) on success and a non-zero status on
// failure. A handle names one open FTDI device; it stays valid until close.

#include <cstdint>

namespace kvlib {

using FtdiStatus = int32_t;
using FtdiHandle = void*;

constexpr FtdiStatus kFtdiOk = 0;
constexpr FtdiStatus kFtdiDeviceNotFound = 2;
constexpr FtdiStatus kFtdiDeviceNotOpened = 3;
constexpr FtdiStatus kFtdiIoError = 4;
constexpr FtdiStatus kFtdiInvalidArgument = 6;
constexpr FtdiStatus kFtdiEepromReadFailed = 11;
constexpr FtdiStatus kFtdiEepromWriteFailed = 12;
constexpr FtdiStatus kFtdiNotSupported = 17;

// Line settings for setDataCharacteristics and setFlowControl.
constexpr uint8_t kFtdiBits8 = 8;
constexpr uint8_t kFtdiStopBits1 = 0;
constexpr uint8_t kFtdiStopBits2 = 2;
constexpr uint8_t kFtdiParityNone = 0;
constexpr uint16_t kFtdiFlowNone = 0;

// setBitMode modes: reset to the serial function, or bit-bang on the CBUS pins
// (which drives the adapter's reset line).
constexpr uint8_t kFtdiBitModeReset = 0x00;
constexpr uint8_t kFtdiBitModeCbus = 0x20;

// Chip types reported by getChipType; only the FT232R is ever reprogrammed.
constexpr uint32_t kFtdiChipFtBm = 0;
constexpr uint32_t kFtdiChipFtAm = 1;
constexpr uint32_t kFtdiChipFt2232C = 4;
constexpr uint32_t kFtdiChipFt232R = 5;
constexpr uint32_t kFtdiChipFt2232H = 6;
constexpr uint32_t kFtdiChipFt4232H = 7;
constexpr uint32_t kFtdiChipFt232H = 8;
constexpr uint32_t kFtdiChipFtX = 9;
constexpr uint32_t kFtdiChipUnknown = 0xFF;

// CBUS pin function "I/O mode": the pin follows the CBUS bit-bang mask.
constexpr uint8_t kFtdiCbusIoMode = 10;

// String buffer sizes of FtdiProgramData, zero byte included.
constexpr uint32_t kFtdiDescriptionSize = 64;
constexpr uint32_t kFtdiManufacturerSize = 64;
constexpr uint32_t kFtdiManufacturerIdSize = 64;
constexpr uint32_t kFtdiSerialNumberSize = 32;

// The EEPROM contents of an FT232R in the library's terms. The four string
// pointers name caller-owned buffers of the sizes above; readEeprom fills
// them (zero-terminated), programEeprom reads them. The chip stores no
// separate manufacturer id: it reads back as the serial number's first two
// characters, the prefix that serial numbers are formed from.
struct FtdiProgramData {
    uint32_t signature1 = 0x00000000;
    uint32_t signature2 = 0xFFFFFFFF;
    uint32_t version = 2;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    char* manufacturer = nullptr;
    char* manufacturerId = nullptr;
    char* description = nullptr;
    char* serialNumber = nullptr;
    uint16_t maxPower = 0; // mA
    uint8_t selfPowered = 0;
    uint8_t remoteWakeup = 0;
    uint8_t pnp = 0;
    uint8_t useExternalOscillator = 0;
    uint8_t highDriveIo = 0;
    uint8_t pullDownEnable = 0;
    uint8_t serialNumberEnable = 0;
    uint8_t invertTxd = 0;
    uint8_t invertRxd = 0;
    uint8_t invertRts = 0;
    uint8_t invertCts = 0;
    uint8_t invertDtr = 0;
    uint8_t invertDsr = 0;
    uint8_t invertDcd = 0;
    uint8_t invertRi = 0;
    uint8_t cbus[5] = {0, 0, 0, 0, 0};
    uint8_t bindToD2xxDriver = 0; // the chip asks for the direct driver instead of a virtual COM port
};

struct FtdiFunctions {
    // Opens the device at a location identifier (see DeviceTree::FtdiLocationId).
    FtdiStatus (*open)(uint32_t locationId, FtdiHandle* handle);
    FtdiStatus (*close)(FtdiHandle handle);
    // Waits up to the read time-out for `capacity` bytes; `count` is what arrived.
    FtdiStatus (*read)(FtdiHandle handle, uint8_t* buffer, uint32_t capacity, uint32_t* count);
    FtdiStatus (*write)(FtdiHandle handle, const uint8_t* data, uint32_t length, uint32_t* written);
    FtdiStatus (*setBaudRate)(FtdiHandle handle, uint32_t baud);
    FtdiStatus (*setDataCharacteristics)(FtdiHandle handle, uint8_t bits, uint8_t stopBits, uint8_t parity);
    FtdiStatus (*setFlowControl)(FtdiHandle handle, uint16_t mode, uint8_t xon, uint8_t xoff);
    FtdiStatus (*setTimeouts)(FtdiHandle handle, uint32_t readMs, uint32_t writeMs);
    // Fails once the device is gone (unplugged).
    FtdiStatus (*getStatus)(FtdiHandle handle, uint32_t* rxCount, uint32_t* txCount, uint32_t* events);
    FtdiStatus (*setBitMode)(FtdiHandle handle, uint8_t mask, uint8_t mode);
    FtdiStatus (*getChipType)(FtdiHandle handle, uint32_t* chipType);
    FtdiStatus (*readEeprom)(FtdiHandle handle, FtdiProgramData* data);
    FtdiStatus (*programEeprom)(FtdiHandle handle, const FtdiProgramData* data);
};

class FtdiLibrary {
public:
    // The table, loading libftdi1 on first use; null when it cannot be loaded
    // (a load that failed is tried again on the next call).
    static const FtdiFunctions* Functions();

    // Test seam: use `table` from now on (null acts as a missing library).
    static void UseFunctions(const FtdiFunctions* table);
};

} // namespace kvlib
