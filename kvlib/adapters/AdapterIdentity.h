#pragma once
// Reading an open adapter's identity, and writing a new one into an FTDI
// adapter's EEPROM.

#include "kvlib/adapters/DeviceInfo.h"
#include "kvlib/link/PortHandle.h"

#include <optional>

namespace kvlib {

// Native adapters: "KVLink" / "Corvane Engineering" / "KV" and the HID serial
// number cut to 31 characters. FTDI adapters: the strings and the two
// inversion flags of the EEPROM. Nothing for a port that is not open.
std::optional<DeviceInfo> ReadIdentity(const PortHandle& port);

// Writes `info` into the EEPROM of an open FT232R adapter and sets it up as a
// KVLink adapter (500 mA, high-drive I/O, CBUS 0-3 as I/O, the direct
// driver); every other EEPROM field keeps its value. Fails without writing
// for any other adapter, and for strings that do not fit the EEPROM's buffers.
bool ProgramAdapterEeprom(const PortHandle& port, const DeviceInfo& info);

} // namespace kvlib
