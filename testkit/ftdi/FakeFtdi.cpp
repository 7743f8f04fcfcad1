/*
 * Answers the FTDI library's calls from chips held in memory. The constructor installs a table of
 * plain functions in FtdiLibrary; Open finds a chip by location id through the one live FakeFtdi,
 * and the chip's address then serves as the handle. The other functions record settings in that
 * chip or move data through its read queue, its bulk OUT endpoint and its EEPROM image. Handles
 * point into the FakeFtdi's own chips, so they must not be used after it is destroyed.
 */
#include "testkit/ftdi/FakeFtdi.h"

#include "kvlib/linux/FtdiPacketWriter.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <tuple>

using namespace kvlib;

namespace testkit {
namespace {

FakeFtdi* g_fake = nullptr;

// The string pointers are left out: they are addresses, not EEPROM content, and the image compares
// its own strings instead. A field added to FtdiProgramData counts in comparisons only once it is
// listed here.
auto Tie(const FtdiProgramData& d) {
    return std::tie(d.signature1, d.signature2, d.version, d.vendorId, d.productId, d.maxPower, d.selfPowered,
                    d.remoteWakeup, d.pnp, d.useExternalOscillator, d.highDriveIo, d.pullDownEnable,
                    d.serialNumberEnable, d.invertTxd, d.invertRxd, d.invertRts, d.invertCts, d.invertDtr,
                    d.invertDsr, d.invertDcd, d.invertRi, d.cbus[0], d.cbus[1], d.cbus[2], d.cbus[3],
                    d.cbus[4], d.bindToD2xxDriver);
}

FakeFtdiChip* Chip(FtdiHandle handle) {
    return static_cast<FakeFtdiChip*>(handle);
}

// A handle of an unplugged chip answers every call with an I/O error.
FtdiStatus Usable(FtdiHandle handle) {
    // The open check comes first, so a closed handle gives an invalid argument even when its chip
    // is unplugged.
    if (!handle || !Chip(handle)->open)
        return kFtdiInvalidArgument;
    return Chip(handle)->present ? kFtdiOk : kFtdiIoError;
}

// The terminator must lie within size bytes, so a size of 16 admits at most 15 characters. Null
// does not fit.
bool Fits(const char* text, uint32_t size) {
    return text && std::memchr(text, 0, size) != nullptr;
}

void Copy(char* target, uint32_t size, const std::string& source) {
    if (!target)
        return;
    // One byte is kept for the terminator, so longer text is cut: size 3 takes two characters. A
    // size of 0 would wrap around here, so size must be at least 1.
    std::size_t n = std::min<std::size_t>(source.size(), size - 1);
    std::memcpy(target, source.data(), n);
    target[n] = '\0';
}

FtdiStatus Open(uint32_t locationId, FtdiHandle* handle) {
    *handle = nullptr;
    FakeFtdiChip* chip = g_fake ? g_fake->Find(locationId) : nullptr;
    if (!chip || !chip->present)
        return kFtdiDeviceNotFound;
    // Only one handle per chip can be open at a time, and openCount grows only with opens that
    // succeed.
    if (chip->busy || chip->open)
        return kFtdiDeviceNotOpened;
    chip->open = true;
    ++chip->openCount;
    *handle = chip;
    return kFtdiOk;
}

FtdiStatus Close(FtdiHandle handle) {
    // Presence is not checked, unlike in Usable, so the handle of an unplugged chip can still be
    // closed.
    if (!handle || !Chip(handle)->open)
        return kFtdiInvalidArgument;
    Chip(handle)->open = false;
    return kFtdiOk;
}

FtdiStatus Read(FtdiHandle handle, uint8_t* buffer, uint32_t capacity, uint32_t* count) {
    *count = 0;
    if (auto s = Usable(handle); s != kFtdiOk)
        return s;
    auto& queue = Chip(handle)->toRead;
    // Read never waits. With three bytes queued and a capacity of 2, the first call returns two,
    // the next one, and a further call succeeds with a count of 0.
    while (*count < capacity && !queue.empty()) {
        buffer[(*count)++] = queue.front();
        queue.pop_front();
    }
    return kFtdiOk;
}

FtdiStatus Write(FtdiHandle handle, const uint8_t* data, uint32_t length, uint32_t* written) {
    *written = 0;
    // Usable would turn an unplugged chip away at once. Here the write goes on, so that the packet
    // writer itself meets the failing transfer and determines the status.
    if (!handle || !Chip(handle)->open)
        return kFtdiInvalidArgument;
    FakeFtdiChip& chip = *Chip(handle);
    if (!chip.present)
        chip.usb.Unplug();
    // The library's own packet writer runs on top of the simulated endpoint. WriteData returns -1
    // both for a full chip and for a missing one, so the second callback supplies the difference.
    const FtdiPacketWriter writer(
        [&chip](const uint8_t* bytes, int size) { return chip.usb.WriteData(bytes, size); },
        [&chip] { return chip.usb.Present(); }, BulkWriteEndpoint::kPacketSize);
    return writer.Write(data, length, *written);
}

FtdiStatus SetBaudRate(FtdiHandle handle, uint32_t baud) {
    if (auto s = Usable(handle); s != kFtdiOk)
        return s;
    Chip(handle)->baud = baud;
    return kFtdiOk;
}

FtdiStatus SetDataCharacteristics(FtdiHandle handle, uint8_t bits, uint8_t stopBits, uint8_t parity) {
    if (auto s = Usable(handle); s != kFtdiOk)
        return s;
    Chip(handle)->bits = bits;
    Chip(handle)->stopBits = stopBits;
    Chip(handle)->parity = parity;
    return kFtdiOk;
}

FtdiStatus SetFlowControl(FtdiHandle handle, uint16_t mode, uint8_t, uint8_t) {
    if (auto s = Usable(handle); s != kFtdiOk)
        return s;
    Chip(handle)->flow = mode;
    return kFtdiOk;
}

FtdiStatus SetTimeouts(FtdiHandle handle, uint32_t readMs, uint32_t writeMs) {
    if (auto s = Usable(handle); s != kFtdiOk)
        return s;
    // The time-outs are only recorded; Read and Write here do not consult them.
    Chip(handle)->readTimeout = readMs;
    Chip(handle)->writeTimeout = writeMs;
    return kFtdiOk;
}

FtdiStatus GetStatus(FtdiHandle handle, uint32_t* rx, uint32_t* tx, uint32_t* events) {
    if (auto s = Usable(handle); s != kFtdiOk)
        return s;
    *rx = static_cast<uint32_t>(Chip(handle)->toRead.size());
    *tx = 0;
    *events = 0;
    return kFtdiOk;
}

FtdiStatus SetBitMode(FtdiHandle handle, uint8_t mask, uint8_t mode) {
    if (auto s = Usable(handle); s != kFtdiOk)
        return s;
    // Mode changes are appended, not overwritten, so their whole sequence stays visible.
    Chip(handle)->bitModes.emplace_back(mask, mode);
    return kFtdiOk;
}

FtdiStatus GetChipType(FtdiHandle handle, uint32_t* chipType) {
    if (auto s = Usable(handle); s != kFtdiOk)
        return s;
    *chipType = Chip(handle)->chipType;
    return kFtdiOk;
}

FtdiStatus ReadEeprom(FtdiHandle handle, FtdiProgramData* data) {
    if (auto s = Usable(handle); s != kFtdiOk)
        return s;
    const FakeEepromImage& image = Chip(handle)->eeprom;
    // The stored fields carry no usable string pointers, so the caller's are put back before the
    // struct is assigned; otherwise the caller would lose its buffer addresses. A null pointer
    // skips that string.
    FtdiProgramData result = image.fields;
    result.manufacturer = data->manufacturer;
    result.manufacturerId = data->manufacturerId;
    result.description = data->description;
    result.serialNumber = data->serialNumber;
    Copy(result.manufacturer, kFtdiManufacturerSize, image.manufacturer);
    Copy(result.description, kFtdiDescriptionSize, image.description);
    Copy(result.serialNumber, kFtdiSerialNumberSize, image.serialNumber);
    // The manufacturer id is derived, not stored: serial number A1B2C3D4 gives A1. The 3 covers
    // two characters and the terminator.
    Copy(result.manufacturerId, 3, image.serialNumber.substr(0, 2));
    *data = result;
    return kFtdiOk;
}

FtdiStatus ProgramEeprom(FtdiHandle handle, const FtdiProgramData* data) {
    if (auto s = Usable(handle); s != kFtdiOk)
        return s;
    FakeFtdiChip& chip = *Chip(handle);
    // Counted before the checks below, so refused attempts on a usable handle count too.
    ++chip.programCalls;
    if (chip.chipType != kFtdiChipFt232R)
        return kFtdiNotSupported;
    // Every string is checked before anything is stored, so a refused call leaves the image as it
    // was.
    if (!Fits(data->manufacturer, kFtdiManufacturerSize) ||
        !Fits(data->manufacturerId, kFtdiManufacturerIdSize) ||
        !Fits(data->description, kFtdiDescriptionSize) || !Fits(data->serialNumber, kFtdiSerialNumberSize))
        return kFtdiInvalidArgument;
    chip.eeprom.fields = *data;
    // The struct copy brought along pointers to the caller's buffers, which need not outlive this
    // call. The image keeps its own copies of the text, except for the manufacturer id.
    chip.eeprom.fields.manufacturer = chip.eeprom.fields.manufacturerId = nullptr;
    chip.eeprom.fields.description = chip.eeprom.fields.serialNumber = nullptr;
    chip.eeprom.manufacturer = data->manufacturer;
    chip.eeprom.description = data->description;
    chip.eeprom.serialNumber = data->serialNumber;
    return kFtdiOk;
}

// The entries are positional and must follow the member order of FtdiFunctions.
constexpr FtdiFunctions kTable = {
    Open,        Close,     Read,       Write,       SetBaudRate, SetDataCharacteristics, SetFlowControl,
    SetTimeouts, GetStatus, SetBitMode, GetChipType, ReadEeprom,  ProgramEeprom,
};

} // namespace

bool operator==(const FakeEepromImage& a, const FakeEepromImage& b) {
    return Tie(a.fields) == Tie(b.fields) && a.manufacturer == b.manufacturer &&
           a.description == b.description && a.serialNumber == b.serialNumber;
}

FakeFtdi::FakeFtdi() {
    // The table's functions carry no object and reach the chips through g_fake, so a second
    // instance would take over the first one's calls.
    if (g_fake)
        throw std::logic_error("one FakeFtdi at a time");
    g_fake = this;
    FtdiLibrary::UseFunctions(&kTable);
}

FakeFtdi::~FakeFtdi() {
    FtdiLibrary::UseFunctions(nullptr);
    g_fake = nullptr;
}

FakeFtdiChip& FakeFtdi::Add(uint32_t locationId, uint32_t chipType) {
    FakeFtdiChip& chip = chips_.emplace_back();
    chip.locationId = locationId;
    chip.chipType = chipType;
    // Every chip type starts with this image, so ReadEeprom answers for all of them, while
    // ProgramEeprom accepts only the FT232R.
    chip.eeprom = Ft232rImage();
    return chip;
}

FakeFtdiChip* FakeFtdi::Find(uint32_t locationId) {
    // Add does not reject a repeated location id; the search then stops at the first match.
    for (auto& chip : chips_)
        if (chip.locationId == locationId)
            return &chip;
    return nullptr;
}

const FtdiFunctions& FakeFtdi::Table() {
    return kTable;
}

FakeEepromImage FakeFtdi::Ft232rImage() {
    FakeEepromImage image;
    FtdiProgramData& f = image.fields;
    f.vendorId = 0x0403;
    f.productId = 0x6001;
    f.maxPower = 90;
    f.pnp = 1;
    f.remoteWakeup = 1;
    f.serialNumberEnable = 1;
    f.invertDcd = 1; // not the factory default: shows that untouched fields survive
    f.cbus[0] = 3;   // TXLED
    f.cbus[1] = 2;   // RXLED
    f.cbus[2] = 0;   // TXDEN
    f.cbus[3] = 1;   // PWREN
    f.cbus[4] = 5;   // SLEEP
    image.manufacturer = "FTDI";
    image.description = "FT232R USB UART";
    image.serialNumber = "A1B2C3D4";
    return image;
}

} // namespace testkit
