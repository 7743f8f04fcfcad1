/*
 * Opens a fake FTDI chip or a simulated native adapter through OpenPort, then checks what
 * ProgramAdapterEeprom writes and what ReadIdentity reports. The FTDI tests keep a reference to
 * the fake chip, so its EEPROM image and its count of program calls can be compared around a call.
 * The chip has to be added before the port is opened, because OpenFtdi finds it by location alone.
 * The native test goes through the same two calls, but expects programming to be refused.
 */
#include "kvlib/adapters/AdapterIdentity.h"
#include "kvlib/link/PortHandle.h"
#include "testkit/ftdi/FakeFtdi.h"
#include "testkit/sim/SimulatedAdapter.h"

#include <gtest/gtest.h>

using namespace kvlib;
using testkit::FakeEepromImage;
using testkit::FakeFtdi;

namespace {

constexpr uint32_t kLocation = 0x112;

DeviceInfo KVLinkIdentity(std::string serial = "KV1A2B3C4") {
    // The last flag is true for this FTDI identity; the native adapter test expects false there
    // with the same three names.
    return {"KVLink", "Corvane Engineering", "KV", std::move(serial), false, true};
}

PortHandle OpenFtdi(uint32_t location = kLocation) {
    return OpenPort(DeviceCandidate{PortKind::Ftdi, {}, {}, location});
}

} // namespace

TEST(AdapterEeprom, ProgrammingSetsTheNamedFieldsAndKeepsEveryOtherByte) {
    FakeFtdi ftdi;
    auto& chip = ftdi.Add(kLocation);
    const FakeEepromImage before = chip.eeprom;
    PortHandle port = OpenFtdi();
    ASSERT_EQ(port.Kind(), PortKind::Ftdi);

    ASSERT_TRUE(ProgramAdapterEeprom(port, KVLinkIdentity()));

    // Starting from the old image makes the comparison cover bytes that no line below names, so a
    // stray write anywhere in the image fails the test.
    FakeEepromImage expected = before;
    expected.description = "KVLink";
    expected.manufacturer = "Corvane Engineering";
    expected.serialNumber = "KV1A2B3C4";
    expected.fields.maxPower = 500;
    expected.fields.highDriveIo = 1;
    expected.fields.invertTxd = 1;
    expected.fields.invertRxd = 0;
    // Programming sets pins 0 to 3 only; the fifth entry, cbus[4], must keep its old value.
    for (int pin = 0; pin < 4; ++pin)
        expected.fields.cbus[pin] = kFtdiCbusIoMode;
    expected.fields.bindToD2xxDriver = 1;
    EXPECT_EQ(chip.eeprom, expected);
    EXPECT_EQ(chip.eeprom.fields.cbus[4], before.fields.cbus[4]);
    // Not among the programmed fields, so this 1 was already in the fake chip's image and has to
    // survive.
    EXPECT_EQ(chip.eeprom.fields.invertDcd, 1);

    // The adapter now reads back as a KVLink adapter.
    auto identity = ReadIdentity(port);
    ASSERT_TRUE(identity);
    EXPECT_EQ(*identity, KVLinkIdentity());
    ClosePort(port);
}

TEST(AdapterEeprom, RefusesWithoutWritingAnything) {
    struct Case {
        const char* what;
        uint32_t chipType;
        DeviceInfo info;
    };
    DeviceInfo longDescription = KVLinkIdentity();
    longDescription.description = std::string(64, 'd');
    DeviceInfo longManufacturer = KVLinkIdentity();
    longManufacturer.manufacturer = std::string(64, 'm');
    DeviceInfo longId = KVLinkIdentity();
    longId.manufacturerId = std::string(64, 'i');
    // Each length is one past the longest that fits: 64 against 63 for the description, 32 against
    // 31 for the serial number.
    const Case cases[] = {
        {"an FT2232C chip", kFtdiChipFt2232C, KVLinkIdentity()},
        {"an FT232H chip", kFtdiChipFt232H, KVLinkIdentity()},
        {"a 64-character description", kFtdiChipFt232R, longDescription},
        {"a 64-character manufacturer", kFtdiChipFt232R, longManufacturer},
        {"a 64-character manufacturer id", kFtdiChipFt232R, longId},
        {"a 32-character serial number", kFtdiChipFt232R, KVLinkIdentity(std::string(32, '7'))},
    };
    for (const auto& c : cases) {
        FakeFtdi ftdi;
        auto& chip = ftdi.Add(kLocation, c.chipType);
        const FakeEepromImage before = chip.eeprom;
        PortHandle port = OpenFtdi();
        ASSERT_EQ(port.Kind(), PortKind::Ftdi) << c.what;
        EXPECT_FALSE(ProgramAdapterEeprom(port, c.info)) << c.what;
        // Rewriting the same bytes would leave the image equal, so the call count is what proves
        // that no write took place.
        EXPECT_EQ(chip.programCalls, 0) << c.what;
        EXPECT_EQ(chip.eeprom, before) << c.what;
        ClosePort(port);
    }
}

TEST(AdapterEeprom, StringsThatJustFitAreWritten) {
    FakeFtdi ftdi;
    auto& chip = ftdi.Add(kLocation);
    PortHandle port = OpenFtdi();
    DeviceInfo info = KVLinkIdentity(std::string(31, '9'));
    info.description = std::string(63, 'd');
    EXPECT_TRUE(ProgramAdapterEeprom(port, info));
    EXPECT_EQ(chip.eeprom.serialNumber, std::string(31, '9'));
    EXPECT_EQ(chip.eeprom.description, std::string(63, 'd'));
    ClosePort(port);
}

TEST(AdapterEeprom, NothingOpenOrAnUnpluggedChipFails) {
    FakeFtdi ftdi;
    auto& chip = ftdi.Add(kLocation);
    EXPECT_FALSE(ProgramAdapterEeprom(PortHandle(), KVLinkIdentity()));
    EXPECT_FALSE(ReadIdentity(PortHandle()));
    PortHandle port = OpenFtdi();
    // Unplugged after the open, so the handle still refers to an FTDI port and the failure has to
    // come from talking to the chip.
    chip.present = false;
    EXPECT_FALSE(ReadIdentity(port));
    EXPECT_FALSE(ProgramAdapterEeprom(port, KVLinkIdentity()));
    EXPECT_EQ(chip.programCalls, 0);
    ClosePort(port);
}

TEST(AdapterIdentity, NativeAdapterNamesItselfAndCutsItsSerialNumber) {
    struct Case {
        std::string uniq;
        std::string serial;
    };
    // Cases cover a serial number that fits, one of 40 characters cut to 31, and one where the two
    // bytes C3 A9 become the single byte E9.
    const Case cases[] = {
        {"KV0001", "KV0001"},
        {std::string(40, 'x'), std::string(31, 'x')},
        {"KV\xC3\xA9", "KV\xE9"}, // the kernel's UTF-8, narrowed unit by unit
    };
    for (const auto& c : cases) {
        testkit::NativeAdapterSpec spec;
        spec.serialNumber = c.uniq;
        testkit::SimulatedAdapter adapter({}, spec);
        adapter.Export();
        PortHandle port = OpenPort({PortKind::Native, adapter.Nodes().hidPath, adapter.Nodes().portName, 0});
        ASSERT_EQ(port.Kind(), PortKind::Native);
        auto identity = ReadIdentity(port);
        ASSERT_TRUE(identity);
        EXPECT_EQ(*identity, (DeviceInfo{"KVLink", "Corvane Engineering", "KV", c.serial, false, false}));
        // A well-formed identity is used, so the refusal comes from the kind of port and not from
        // a string that is too long.
        EXPECT_FALSE(ProgramAdapterEeprom(port, KVLinkIdentity()));
        ClosePort(port);
    }
}
