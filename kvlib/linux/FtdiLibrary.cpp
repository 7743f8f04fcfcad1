/*
 * Reaches FTDI chips through libftdi1 functions that are looked up by name at run time, and offers
 * them as a table of plain functions. The first successful request for the table fills g_lib, and
 * the table's functions then call through g_lib, so they may run only after that load. Open turns
 * a location identifier into a bus number and address, and the libftdi context it creates becomes
 * the handle that the other functions cast back until Close frees it. Time-outs and the decoded
 * EEPROM copy live in that context, so EEPROM values can be read or changed only after the copy
 * has been loaded.
 */
#include "kvlib/linux/FtdiLibrary.h"

#include "kvlib/linux/DeviceTree.h"
#include "kvlib/linux/FtdiPacketWriter.h"
#include "platform/SharedLibrary.h"

// Types and constants only: the functions are bound at run time, so the
// library runs on machines without libftdi1.
#include <ftdi.h>
#include <libusb.h>

#include <algorithm>
#include <cstring>

namespace kvlib {
namespace {

// The libftdi1 entry points this layer uses, bound by name.
struct LibFtdi {
    // decltype takes each pointer type from the declaration in ftdi.h without using the function
    // itself, so the signatures are checked by the compiler while the program needs no libftdi1 at
    // link time.
    decltype(&::ftdi_new) ftdi_new;
    decltype(&::ftdi_free) ftdi_free;
    decltype(&::ftdi_usb_open_bus_addr) ftdi_usb_open_bus_addr;
    decltype(&::ftdi_usb_close) ftdi_usb_close;
    decltype(&::ftdi_read_data) ftdi_read_data;
    decltype(&::ftdi_write_data) ftdi_write_data;
    decltype(&::ftdi_set_baudrate) ftdi_set_baudrate;
    decltype(&::ftdi_set_line_property) ftdi_set_line_property;
    decltype(&::ftdi_setflowctrl) ftdi_setflowctrl;
    decltype(&::ftdi_poll_modem_status) ftdi_poll_modem_status;
    decltype(&::ftdi_set_bitmode) ftdi_set_bitmode;
    decltype(&::ftdi_read_eeprom) ftdi_read_eeprom;
    decltype(&::ftdi_eeprom_initdefaults) ftdi_eeprom_initdefaults;
    decltype(&::ftdi_eeprom_decode) ftdi_eeprom_decode;
    decltype(&::ftdi_get_eeprom_value) ftdi_get_eeprom_value;
    decltype(&::ftdi_set_eeprom_value) ftdi_set_eeprom_value;
    decltype(&::ftdi_eeprom_get_strings) ftdi_eeprom_get_strings;
    decltype(&::ftdi_eeprom_set_strings) ftdi_eeprom_set_strings;
    decltype(&::ftdi_eeprom_build) ftdi_eeprom_build;
    decltype(&::ftdi_write_eeprom) ftdi_write_eeprom;
};

// Bound once when libftdi1 loads; like the loaded library itself it lives for
// the process (the table's functions take no context to carry it).
LibFtdi g_lib{};
// The table Functions hands out: the real library's once it has loaded, or the
// one given to UseFunctions.
const FtdiFunctions* g_table = nullptr;
// Set by UseFunctions: no more attempts to load the real library.
bool g_tableFixed = false;

// All or nothing: the chain of Bind calls stops at the first name that is not found, and g_lib is
// then left as it was.
bool LoadLibFtdi() {
    platform::SharedLibrary library("libftdi1.so.2");
    if (!library.Loaded())
        return false;
    // Filled locally first, so that a library lacking one of the names cannot leave g_lib half
    // bound.
    LibFtdi lib{};
    bool ok = library.Bind("ftdi_new", lib.ftdi_new) && library.Bind("ftdi_free", lib.ftdi_free) &&
              library.Bind("ftdi_usb_open_bus_addr", lib.ftdi_usb_open_bus_addr) &&
              library.Bind("ftdi_usb_close", lib.ftdi_usb_close) &&
              library.Bind("ftdi_read_data", lib.ftdi_read_data) &&
              library.Bind("ftdi_write_data", lib.ftdi_write_data) &&
              library.Bind("ftdi_set_baudrate", lib.ftdi_set_baudrate) &&
              library.Bind("ftdi_set_line_property", lib.ftdi_set_line_property) &&
              library.Bind("ftdi_setflowctrl", lib.ftdi_setflowctrl) &&
              library.Bind("ftdi_poll_modem_status", lib.ftdi_poll_modem_status) &&
              library.Bind("ftdi_set_bitmode", lib.ftdi_set_bitmode) &&
              library.Bind("ftdi_read_eeprom", lib.ftdi_read_eeprom) &&
              library.Bind("ftdi_eeprom_initdefaults", lib.ftdi_eeprom_initdefaults) &&
              library.Bind("ftdi_eeprom_decode", lib.ftdi_eeprom_decode) &&
              library.Bind("ftdi_get_eeprom_value", lib.ftdi_get_eeprom_value) &&
              library.Bind("ftdi_set_eeprom_value", lib.ftdi_set_eeprom_value) &&
              library.Bind("ftdi_eeprom_get_strings", lib.ftdi_eeprom_get_strings) &&
              library.Bind("ftdi_eeprom_set_strings", lib.ftdi_eeprom_set_strings) &&
              library.Bind("ftdi_eeprom_build", lib.ftdi_eeprom_build) &&
              library.Bind("ftdi_write_eeprom", lib.ftdi_write_eeprom);
    if (!ok)
        return false; // unloaded again with `library`
    g_lib = lib;
    // Without this the library would be unloaded when `library` goes out of scope, and the
    // pointers just copied to g_lib would point at unmapped code.
    library.KeepLoaded(); // for the life of the process, as the table bound from it
    return true;
}

// The handle must come from a successful Open and not have been closed; nothing here can tell a
// stale one.
ftdi_context* Context(FtdiHandle handle) {
    return static_cast<ftdi_context*>(handle);
}

// libusb treats a time-out of 0 as "wait for ever"; the callers mean "do not wait".
int AtLeastOneMs(uint32_t ms) {
    // The upper bound keeps the cast from turning negative: 0 becomes 1, 250 stays 250 and
    // 0xFFFFFFFF becomes 0x7FFFFFFF.
    return static_cast<int>(std::clamp<uint32_t>(ms, 1, 0x7FFFFFFF));
}

// The chip answers every read request within its latency timer (16 ms at
// power-up), with two status bytes when it has no data, and libftdi returns
// what it has then. A USB time-out shorter than that would end reads in an
// error although the chip is there, so reads get this much more time.
constexpr uint32_t kLatencyAllowanceMs = 32;

// `*handle` stays null unless the result is kFtdiOk. The status tells a location with no chip (not
// found) from a chip that is there but could not be taken (not opened).
FtdiStatus Open(uint32_t locationId, FtdiHandle* handle) {
    if (!handle)
        return kFtdiInvalidArgument;
    *handle = nullptr;
    // The kernel assigns a new address each time a device is plugged in, while the location names
    // the port, so the address is looked up at the time of opening.
    auto node = DeviceTree::FromEnvironment().FindFtdi(locationId);
    if (!node)
        return kFtdiDeviceNotFound;
    ftdi_context* context = g_lib.ftdi_new();
    if (!context)
        return kFtdiDeviceNotOpened;
    // Opening takes the chip from the kernel's serial driver; closing gives it back.
    context->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE;
    if (g_lib.ftdi_usb_open_bus_addr(context, node->bus, node->address) < 0) {
        // The context still belongs to this function after a failed open, and the caller gets no
        // handle to free it with.
        g_lib.ftdi_free(context);
        return kFtdiDeviceNotOpened;
    }
    *handle = context;
    return kFtdiOk;
}

// The context is freed even when closing the USB device fails, so the handle is dead whatever the
// status says and must not be closed again.
FtdiStatus Close(FtdiHandle handle) {
    if (!handle)
        return kFtdiInvalidArgument;
    int rc = g_lib.ftdi_usb_close(Context(handle));
    g_lib.ftdi_free(Context(handle));
    return rc < 0 ? kFtdiIoError : kFtdiOk;
}

FtdiStatus Read(FtdiHandle handle, uint8_t* buffer, uint32_t capacity, uint32_t* count) {
    *count = 0;
    // libftdi takes the size as an int; a capacity of 0x80000000 or more would arrive as a
    // negative number without the limit.
    int n = g_lib.ftdi_read_data(Context(handle), buffer,
                                 static_cast<int>(std::min<uint32_t>(capacity, 0x7FFFFFFF)));
    // Has to come before the general test below, as LIBUSB_ERROR_TIMEOUT is itself negative and
    // would be reported as an I/O error.
    if (n == LIBUSB_ERROR_TIMEOUT) // nothing arrived in time: a read of 0 bytes, as a serial port has it
        return kFtdiOk;
    if (n < 0)
        return kFtdiIoError;
    *count = static_cast<uint32_t>(n);
    return kFtdiOk;
}

// Gives the packet writer two operations on this chip, one that sends bytes and one that tells
// whether the chip still answers, along with the packet size libftdi holds for it. The lambdas
// capture the context pointer, so the handle must stay open during the call.
FtdiStatus Write(FtdiHandle handle, const uint8_t* data, uint32_t length, uint32_t* written) {
    ftdi_context* context = Context(handle);
    const FtdiPacketWriter writer(
        [context](const uint8_t* bytes, int size) { return g_lib.ftdi_write_data(context, bytes, size); },
        [context] {
            // The modem status bits are dropped; only whether the request succeeded counts.
            unsigned short status = 0;
            return g_lib.ftdi_poll_modem_status(context, &status) >= 0;
        },
        context->max_packet_size);
    return writer.Write(data, length, *written);
}

// A rate that libftdi refuses and a failed USB request both come back as kFtdiIoError.
FtdiStatus SetBaudRate(FtdiHandle handle, uint32_t baud) {
    return g_lib.ftdi_set_baudrate(Context(handle), static_cast<int>(baud)) < 0 ? kFtdiIoError : kFtdiOk;
}

FtdiStatus SetDataCharacteristics(FtdiHandle handle, uint8_t bits, uint8_t stopBits, uint8_t parity) {
    // The numbers are cast straight to libftdi's enumerations below, so values outside them are
    // stopped here. SPACE is the highest parity value.
    if ((bits != 7 && bits != 8) || parity > SPACE)
        return kFtdiInvalidArgument;
    // Values other than kFtdiStopBits2 select one stop bit.
    auto stop = stopBits == kFtdiStopBits2 ? STOP_BIT_2 : STOP_BIT_1;
    int rc = g_lib.ftdi_set_line_property(Context(handle), static_cast<ftdi_bits_type>(bits), stop,
                                          static_cast<ftdi_parity_type>(parity));
    return rc < 0 ? kFtdiIoError : kFtdiOk;
}

// The mode goes to libftdi unchanged; the two unnamed parameters, xon and xoff, are ignored.
FtdiStatus SetFlowControl(FtdiHandle handle, uint16_t mode, uint8_t, uint8_t) {
    return g_lib.ftdi_setflowctrl(Context(handle), mode) < 0 ? kFtdiIoError : kFtdiOk;
}

// Only stores the values in the context, with no USB traffic, so they apply to later transfers.
// The read time is limited before the allowance is added, since the sum could wrap: 0xFFFFFFFF +
// 32 would give 31. As written, 0 becomes 32, 100 becomes 132 and 0xFFFFFFFF becomes 0x7FFFFFFF.
FtdiStatus SetTimeouts(FtdiHandle handle, uint32_t readMs, uint32_t writeMs) {
    Context(handle)->usb_read_timeout =
        AtLeastOneMs(std::min<uint32_t>(readMs, 0x7FFFFFFF - kLatencyAllowanceMs) + kLatencyAllowanceMs);
    Context(handle)->usb_write_timeout = AtLeastOneMs(writeMs);
    return kFtdiOk;
}

// Serves as a test of presence: the request needs an answer from the chip. The three outputs are
// zero on success, whatever is waiting in the buffers, and are left untouched on failure.
FtdiStatus GetStatus(FtdiHandle handle, uint32_t* rxCount, uint32_t* txCount, uint32_t* events) {
    unsigned short status = 0;
    if (g_lib.ftdi_poll_modem_status(Context(handle), &status) < 0)
        return kFtdiIoError;
    *rxCount = 0;
    *txCount = 0;
    *events = 0;
    return kFtdiOk;
}

// Needs no translation, as the mode numbers are libftdi's own. In CBUS mode the upper four bits of
// the mask select outputs and the lower four their levels: 0x22 drives CBUS1 high, 0x20 drives it
// low.
FtdiStatus SetBitMode(FtdiHandle handle, uint8_t mask, uint8_t mode) {
    return g_lib.ftdi_set_bitmode(Context(handle), mask, mode) < 0 ? kFtdiIoError : kFtdiOk;
}

// Uses the type libftdi stored when it opened the device. The two numberings differ, so a cast
// would not do: TYPE_R is 3 in libftdi but kFtdiChipFt232R is 5. A type not listed still returns
// kFtdiOk, with kFtdiChipUnknown.
FtdiStatus GetChipType(FtdiHandle handle, uint32_t* chipType) {
    switch (Context(handle)->type) {
    case TYPE_AM:
        *chipType = kFtdiChipFtAm;
        break;
    case TYPE_BM:
        *chipType = kFtdiChipFtBm;
        break;
    case TYPE_2232C:
        *chipType = kFtdiChipFt2232C;
        break;
    case TYPE_R:
        *chipType = kFtdiChipFt232R;
        break;
    case TYPE_2232H:
        *chipType = kFtdiChipFt2232H;
        break;
    case TYPE_4232H:
        *chipType = kFtdiChipFt4232H;
        break;
    case TYPE_232H:
        *chipType = kFtdiChipFt232H;
        break;
    case TYPE_230X:
        *chipType = kFtdiChipFtX;
        break;
    default:
        *chipType = kFtdiChipUnknown;
        break;
    }
    return kFtdiOk;
}

// Reads from the decoded copy, so LoadEeprom must have succeeded first. The status is ignored: a
// value libftdi does not supply reads as 0.
int Value(ftdi_context* context, ftdi_eeprom_value name) {
    int value = 0;
    g_lib.ftdi_get_eeprom_value(context, name, &value);
    return value;
}

// Reads the chip's EEPROM into libftdi's decoded copy.
bool LoadEeprom(ftdi_context* context) {
    return g_lib.ftdi_read_eeprom(context) >= 0 && g_lib.ftdi_eeprom_decode(context, 0) >= 0;
}

// `data` is written only after the EEPROM and its strings have been read, so a failure leaves it
// unchanged. String pointers that are null are skipped; signature1, signature2 and version are not
// touched.
FtdiStatus ReadEeprom(FtdiHandle handle, FtdiProgramData* data) {
    ftdi_context* context = Context(handle);
    if (!data || !LoadEeprom(context))
        return kFtdiEepromReadFailed;
    char manufacturer[kFtdiManufacturerSize] = {};
    char description[kFtdiDescriptionSize] = {};
    char serial[kFtdiSerialNumberSize] = {};
    if (g_lib.ftdi_eeprom_get_strings(context, manufacturer, sizeof manufacturer, description,
                                      sizeof description, serial, sizeof serial) < 0)
        return kFtdiEepromReadFailed;
    // Copies at most `count` characters and always ends the target with a zero.
    auto copy = [](char* target, std::size_t count, const char* source) {
        if (!target)
            return;
        // `count` leaves out the zero byte, so the target needs count + 1 bytes: with 63, the
        // longest text fills a 64-byte buffer exactly.
        std::size_t n = strnlen(source, count);
        std::memcpy(target, source, n);
        target[n] = '\0';
    };
    copy(data->manufacturer, kFtdiManufacturerSize - 1, manufacturer);
    copy(data->description, kFtdiDescriptionSize - 1, description);
    copy(data->serialNumber, kFtdiSerialNumberSize - 1, serial);
    // A serial number of "AB123456" gives the id "AB"; an empty one gives an empty id.
    copy(data->manufacturerId, 2, serial);
    data->vendorId = static_cast<uint16_t>(Value(context, VENDOR_ID));
    data->productId = static_cast<uint16_t>(Value(context, PRODUCT_ID));
    data->maxPower = static_cast<uint16_t>(Value(context, MAX_POWER));
    data->selfPowered = Value(context, SELF_POWERED) != 0;
    data->remoteWakeup = Value(context, REMOTE_WAKEUP) != 0;
    // libftdi stores the opposite sense, so 0 there means pnp is 1 here. ProgramEeprom turns it
    // round again.
    data->pnp = Value(context, IS_NOT_PNP) == 0;
    data->useExternalOscillator = Value(context, EXTERNAL_OSCILLATOR) != 0;
    data->highDriveIo = Value(context, HIGH_CURRENT) != 0;
    data->pullDownEnable = Value(context, SUSPEND_PULL_DOWNS) != 0;
    data->serialNumberEnable = Value(context, USE_SERIAL) != 0;
    // All eight inversions share one mask, one bit per line: 0x03 is TXD and RXD inverted, the
    // others not.
    const int invert = Value(context, INVERT);
    data->invertTxd = (invert & INVERT_TXD) != 0;
    data->invertRxd = (invert & INVERT_RXD) != 0;
    data->invertRts = (invert & INVERT_RTS) != 0;
    data->invertCts = (invert & INVERT_CTS) != 0;
    data->invertDtr = (invert & INVERT_DTR) != 0;
    data->invertDsr = (invert & INVERT_DSR) != 0;
    data->invertDcd = (invert & INVERT_DCD) != 0;
    data->invertRi = (invert & INVERT_RI) != 0;
    // Relies on CBUS_FUNCTION_0 to CBUS_FUNCTION_4 being consecutive enumerators.
    for (int i = 0; i < 5; ++i)
        data->cbus[i] =
            static_cast<uint8_t>(Value(context, static_cast<ftdi_eeprom_value>(CBUS_FUNCTION_0 + i)));
    data->bindToD2xxDriver = Value(context, CHANNEL_A_DRIVER) != DRIVER_VCP;
    return kFtdiOk;
}

// The zero byte must lie within the buffer size, so a 64-byte field holds at most 63 characters. A
// null pointer does not fit, which makes all three strings mandatory for programming.
bool Fits(const char* text, uint32_t size) {
    return text && std::memchr(text, 0, size) != nullptr;
}

// Changes are gathered in libftdi's memory and reach the chip only with the final
// ftdi_write_eeprom, so an earlier failure leaves the EEPROM as it was. The manufacturerId field
// is not used.
FtdiStatus ProgramEeprom(FtdiHandle handle, const FtdiProgramData* data) {
    ftdi_context* context = Context(handle);
    if (!data || !Fits(data->manufacturer, kFtdiManufacturerSize) ||
        !Fits(data->description, kFtdiDescriptionSize) || !Fits(data->serialNumber, kFtdiSerialNumberSize))
        return kFtdiInvalidArgument;
    if (context->type != TYPE_R)
        return kFtdiNotSupported;
    // libftdi builds an image only after setting itself up for the connected
    // chip; then start from what the chip holds, so that every field not
    // named here keeps its value.
    if (g_lib.ftdi_eeprom_initdefaults(context, nullptr, nullptr, nullptr) < 0 || !LoadEeprom(context))
        return kFtdiEepromReadFailed;
    auto set = [&](ftdi_eeprom_value name, int value) {
        return g_lib.ftdi_set_eeprom_value(context, name, value) >= 0;
    };
    // Builds the mask that ReadEeprom takes apart; the two lists must stay in step.
    int invert = (data->invertTxd ? INVERT_TXD : 0) | (data->invertRxd ? INVERT_RXD : 0) |
                 (data->invertRts ? INVERT_RTS : 0) | (data->invertCts ? INVERT_CTS : 0) |
                 (data->invertDtr ? INVERT_DTR : 0) | (data->invertDsr ? INVERT_DSR : 0) |
                 (data->invertDcd ? INVERT_DCD : 0) | (data->invertRi ? INVERT_RI : 0);
    // Stops at the first value libftdi refuses. HIGH_CURRENT takes the FT232R's own bit, not a
    // plain 1, whereas the flags compared with 0 are reduced to 0 or 1.
    bool ok = set(VENDOR_ID, data->vendorId) && set(PRODUCT_ID, data->productId) &&
              set(MAX_POWER, data->maxPower) && set(SELF_POWERED, data->selfPowered != 0) &&
              set(REMOTE_WAKEUP, data->remoteWakeup != 0) && set(IS_NOT_PNP, data->pnp == 0) &&
              set(EXTERNAL_OSCILLATOR, data->useExternalOscillator != 0) &&
              set(HIGH_CURRENT, data->highDriveIo ? HIGH_CURRENT_DRIVE_R : 0) &&
              set(SUSPEND_PULL_DOWNS, data->pullDownEnable != 0) &&
              set(USE_SERIAL, data->serialNumberEnable != 0) && set(INVERT, invert) &&
              set(CHANNEL_A_DRIVER, data->bindToD2xxDriver ? 0 : DRIVER_VCP);
    for (int i = 0; ok && i < 5; ++i)
        ok = set(static_cast<ftdi_eeprom_value>(CBUS_FUNCTION_0 + i), data->cbus[i]);
    if (!ok)
        return kFtdiInvalidArgument;
    // The order matters: the build step puts the strings and values into the image with its
    // checksum, and the write sends that image. Strings that pass Fits can still be too long
    // together, since each character takes two bytes of the FT232R's 128-byte EEPROM; the build
    // then fails and nothing is written.
    if (g_lib.ftdi_eeprom_set_strings(context, data->manufacturer, data->description, data->serialNumber) <
            0 ||
        g_lib.ftdi_eeprom_build(context) < 0 || g_lib.ftdi_write_eeprom(context) < 0)
        return kFtdiEepromWriteFailed;
    return kFtdiOk;
}

// Filled by position, so the order must follow the fields of FtdiFunctions. Their signatures all
// differ, so a swap does not compile, but an entry missing at the end would be a null pointer.
constexpr FtdiFunctions kLibFtdiTable = {
    Open,        Close,     Read,       Write,       SetBaudRate, SetDataCharacteristics, SetFlowControl,
    SetTimeouts, GetStatus, SetBitMode, GetChipType, ReadEeprom,  ProgramEeprom,
};

} // namespace

// A loaded or installed table is returned at once. The fixed flag is tested before loading, so a
// null table given to UseFunctions stays null even where libftdi1 is installed.
const FtdiFunctions* FtdiLibrary::Functions() {
    if (!g_table && !g_tableFixed && LoadLibFtdi())
        g_table = &kLibFtdiTable;
    return g_table;
}

void FtdiLibrary::UseFunctions(const FtdiFunctions* table) {
    // Needed for a null table, which Functions could not otherwise tell from one not loaded yet.
    g_tableFixed = true;
    g_table = table;
}

} // namespace kvlib
