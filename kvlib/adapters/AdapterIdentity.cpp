/*
 * Turns an open port into a DeviceInfo, and writes one back into an FTDI chip. Reading goes by
 * port kind: a native adapter gets fixed names plus its HID serial number, an FTDI one what its
 * EEPROM holds, fetched through the library's function table. Programming checks the new strings,
 * reads the whole EEPROM record, changes selected fields and writes the record back.
 */
#include "kvlib/adapters/AdapterIdentity.h"

#include "kvlib/bytes/CharConversion.h"
#include "kvlib/linux/FtdiLibrary.h"
#include "kvlib/linux/FtdiPort.h"
#include "kvlib/linux/HidDevice.h"

#include <algorithm>
#include <array>

namespace kvlib {
namespace {

constexpr uint32_t kMaxHidSerial = 31;

// The EEPROM's string buffers, zeroed before every read.
struct EepromStrings {
    std::array<char, kFtdiDescriptionSize> description{};
    std::array<char, kFtdiManufacturerSize> manufacturer{};
    std::array<char, kFtdiManufacturerIdSize> manufacturerId{};
    std::array<char, kFtdiSerialNumberSize> serialNumber{};

    // Stores pointers into this object's own arrays, so it must stay alive and in place for as
    // long as `data` is passed to the library.
    void PointAt(FtdiProgramData& data) {
        data.description = description.data();
        data.manufacturer = manufacturer.data();
        data.manufacturerId = manufacturerId.data();
        data.serialNumber = serialNumber.data();
    }
};

struct OpenFtdi {
    const FtdiFunctions* table;
    FtdiHandle handle;
};

// Gathers the checks that reading and programming share. The handle still belongs to the port and
// is good only while that stays open.
std::optional<OpenFtdi> FtdiOf(const PortHandle& port) {
    const FtdiPort* ftdi = port.Kind() == PortKind::Ftdi ? port.FtdiDevice() : nullptr;
    if (!ftdi || !ftdi->IsOpen() || !ftdi->Functions())
        return std::nullopt;
    return OpenFtdi{ftdi->Functions(), ftdi->Handle()};
}

std::optional<DeviceInfo> NativeIdentity(const PortHandle& port) {
    const HidDevice* hid = port.Hid();
    if (!hid || hid->SerialNumber().empty())
        return std::nullopt;
    // Read into a buffer of 32 units (64 bytes), as the HID string call does.
    std::array<char16_t, 32> buffer{};
    std::u16string units = Utf8ToUnits(hid->SerialNumber());
    // Copies at most 31 units, so the last one stays zero: a serial number of 40 units loses its
    // final 9.
    std::copy_n(units.begin(), std::min(units.size(), buffer.size() - 1), buffer.begin());
    DeviceInfo info;
    info.description = "KVLink";
    info.manufacturer = "Corvane Engineering";
    info.manufacturerId = "KV";
    info.serialNumber = WideBufferToNarrow(buffer.data(), kMaxHidSerial);
    return info;
}

std::optional<DeviceInfo> FtdiIdentity(const PortHandle& port) {
    auto ftdi = FtdiOf(port);
    if (!ftdi)
        return std::nullopt;
    EepromStrings strings;
    FtdiProgramData data;
    strings.PointAt(data);
    if (ftdi->table->readEeprom(ftdi->handle, &data) != kFtdiOk)
        return std::nullopt;
    DeviceInfo info;
    // Assigned as C strings, so each copy ends at the first zero instead of taking the whole
    // array.
    info.description = strings.description.data();
    info.manufacturer = strings.manufacturer.data();
    info.manufacturerId = strings.manufacturerId.data();
    info.serialNumber = strings.serialNumber.data();
    info.invertRxd = data.invertRxd != 0;
    info.invertTxd = data.invertTxd != 0;
    return info;
}

// One place is kept for the terminator, so an array of 16 takes up to 15 characters. Text with a
// zero inside is refused, because a C string would end there and lose the rest.
template <std::size_t N> bool CopyIfFits(std::array<char, N>& target, const std::string& text) {
    if (text.size() >= N || text.find('\0') != std::string::npos)
        return false;
    std::copy(text.begin(), text.end(), target.begin());
    target[text.size()] = '\0';
    return true;
}

} // namespace

std::optional<DeviceInfo> ReadIdentity(const PortHandle& port) {
    switch (port.Kind()) {
    case PortKind::Native:
        return NativeIdentity(port);
    case PortKind::Ftdi:
        return FtdiIdentity(port);
    default:
        return std::nullopt;
    }
}

bool ProgramAdapterEeprom(const PortHandle& port, const DeviceInfo& info) {
    auto ftdi = FtdiOf(port);
    if (!ftdi)
        return false;
    // Only the FT232R layout is known; any other chip is left alone.
    uint32_t chipType = kFtdiChipUnknown;
    if (ftdi->table->getChipType(ftdi->handle, &chipType) != kFtdiOk || chipType != kFtdiChipFt232R)
        return false;
    // Check the new strings before anything is read, so that a bad one writes nothing.
    EepromStrings fresh;
    if (!CopyIfFits(fresh.description, info.description) ||
        !CopyIfFits(fresh.manufacturer, info.manufacturer) ||
        !CopyIfFits(fresh.manufacturerId, info.manufacturerId) ||
        !CopyIfFits(fresh.serialNumber, info.serialNumber))
        return false;

    // The read writes through the pointers in `data`, so it gets buffers of its own; aimed at
    // `fresh`, it would overwrite the strings just checked.
    EepromStrings read;
    FtdiProgramData data;
    read.PointAt(data);
    if (ftdi->table->readEeprom(ftdi->handle, &data) != kFtdiOk)
        return false;
    // Only the pointers are switched; the other fields still hold what was read, which is how
    // settings not named below survive.
    fresh.PointAt(data);
    data.maxPower = 500;
    data.highDriveIo = 1;
    data.invertTxd = info.invertTxd ? 1 : 0;
    data.invertRxd = info.invertRxd ? 1 : 0;
    for (int pin = 0; pin < 4; ++pin)
        data.cbus[pin] = kFtdiCbusIoMode; // the reset line drives them in CBUS bit-bang mode
    data.bindToD2xxDriver = 1;
    // Failure here comes after the write was attempted, so unlike the earlier returns it does not
    // mean that the EEPROM is unchanged.
    return ftdi->table->programEeprom(ftdi->handle, &data) == kFtdiOk;
}

} // namespace kvlib
