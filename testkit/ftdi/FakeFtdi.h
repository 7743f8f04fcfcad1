#pragma once
// A fake FTDI function table for tests: FTDI chips that cannot be plugged in
// here, each with an EEPROM image, a receive queue and a record of what the
// library did to it. Constructing a FakeFtdi installs its table in the
// library (FtdiLibrary::UseFunctions); destroying it removes the table again.
// One FakeFtdi at a time.

#include "kvlib/linux/FtdiLibrary.h"
#include "testkit/ftdi/BulkWriteEndpoint.h"

#include <cstdint>
#include <deque>
#include <list>
#include <string>
#include <utility>
#include <vector>

namespace testkit {

// The EEPROM contents of one chip: the scalar fields as the library reads
// them, plus the strings the chip stores.
struct FakeEepromImage {
    kvlib::FtdiProgramData fields; // string pointers unused (null)
    std::string manufacturer;
    std::string description;
    std::string serialNumber;

    // Every byte of the image, for "nothing else changed" comparisons.
    friend bool operator==(const FakeEepromImage& a, const FakeEepromImage& b);
};

struct FakeFtdiChip {
    uint32_t locationId = 0;
    uint32_t chipType = kvlib::kFtdiChipFt232R;
    FakeEepromImage eeprom;
    bool present = true; // false: unplugged; every call on an open handle fails
    bool busy = false;   // open elsewhere: opening fails

    // What the library did.
    int openCount = 0;
    bool open = false;
    int programCalls = 0; // programEeprom calls, refused ones included
    uint32_t baud = 0;
    uint8_t bits = 0, stopBits = 0, parity = 0xFF;
    uint16_t flow = 0xFFFF;
    uint32_t readTimeout = 0, writeTimeout = 0;
    std::vector<std::pair<uint8_t, uint8_t>> bitModes; // (mask, mode)
    // Writes reach it as libftdi would hand them over (see BulkWriteEndpoint),
    // through the library's own packet writer.
    BulkWriteEndpoint usb;
    std::deque<uint8_t> toRead;
};

class FakeFtdi {
public:
    FakeFtdi();
    ~FakeFtdi();
    FakeFtdi(const FakeFtdi&) = delete;
    FakeFtdi& operator=(const FakeFtdi&) = delete;

    // Adds a chip with a factory-fresh FT232R image.
    FakeFtdiChip& Add(uint32_t locationId, uint32_t chipType = kvlib::kFtdiChipFt232R);
    FakeFtdiChip* Find(uint32_t locationId);

    static const kvlib::FtdiFunctions& Table();
    // An FT232R as it leaves the factory: "FTDI" / "FT232R USB UART", serial "A1B2C3D4".
    static FakeEepromImage Ft232rImage();

private:
    std::list<FakeFtdiChip> chips_; // stable addresses: a chip's address is its handle
};

} // namespace testkit
