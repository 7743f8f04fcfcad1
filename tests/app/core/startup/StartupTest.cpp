/*
 * Checks how a start text turns into either one switch or a document path, and which mode flags
 * the Startup object then reports. Each table row is parsed by its own object and compared on six
 * results. The remaining tests cover two helpers: joining an argument vector into one text, and
 * writing bytes as decimal numbers.
 */
#include "app/core/startup/Startup.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

TEST(Startup, CommandLineTable) {
    struct Case {
        const char* text;
        StartupSwitch sw;
        const char* path;
        bool debug, program, program2, eeprom;
    };
    // A switch counts when it is the whole text, in upper or lower case; "-debug more" therefore
    // becomes a path. Enclosing quotes are removed before blanks are trimmed: with blanks outside
    // the quotes the quotes stay, and a lone quote is kept. "-debug2" also turns on debug mode,
    // and "-program2" sets both program flags.
    const Case cases[] = {
        {"", StartupSwitch::None, "", false, false, false, false},
        {"-debug", StartupSwitch::Debug, "", true, false, false, false},
        {"-DEBUG", StartupSwitch::Debug, "", true, false, false, false},
        {"-debug2", StartupSwitch::Debug2, "", true, false, false, false},
        {"-slow", StartupSwitch::Slow, "", false, false, false, false},
        {"-program", StartupSwitch::Program, "", false, true, false, false},
        {"-program2", StartupSwitch::Program2, "", false, true, true, false},
        {"-EEPROM", StartupSwitch::EEPROM, "", false, false, false, true},
        {"-register", StartupSwitch::Register, "", false, false, false, false},
        {"-debug more", StartupSwitch::None, "-debug more", false, false, false, false},
        {"\"/home/me/My Lights.KVLight\"", StartupSwitch::None, "/home/me/My Lights.KVLight", false, false,
         false, false},
        {"  \" padded \"  ", StartupSwitch::None, "\" padded \"", false, false, false, false},
        {"\" padded \"", StartupSwitch::None, "padded", false, false, false, false},
        {"\"", StartupSwitch::None, "\"", false, false, false, false},
        {" \" ", StartupSwitch::None, "\"", false, false, false, false},
        {"/tmp/Case.KVRelay", StartupSwitch::None, "/tmp/Case.KVRelay", false, false, false, false},
    };
    for (const Case& c : cases) {
        // A fresh object per row keeps a mode set by one text from showing up in the next.
        Startup startup;
        const CommandLine line = startup.ParseCommandLine(QString::fromUtf8(c.text));
        EXPECT_EQ(line.startupSwitch, c.sw) << c.text;
        EXPECT_EQ(line.documentPath, QString::fromUtf8(c.path)) << c.text;
        EXPECT_EQ(startup.IsDebugMode(), c.debug) << c.text;
        EXPECT_EQ(startup.IsProgramMode(), c.program) << c.text;
        EXPECT_EQ(startup.IsProgram2Mode(), c.program2) << c.text;
        EXPECT_EQ(startup.IsEEPROMMode(), c.eeprom) << c.text;
    }
}

TEST(Startup, ArgumentVectorBecomesOneText) {
    EXPECT_EQ(Startup::ArgumentText({"/home/me/My", "Lights.KVLight"}), "/home/me/My Lights.KVLight");
    EXPECT_EQ(Startup::ArgumentText({}), "");
}

TEST(Startup, DecimalTextOfBytes) {
    const uint8_t bytes[] = {0, 9, 10, 255};
    EXPECT_EQ(Startup::BytesToDecimalText(Startup::CopyBytes(bytes, 4)), "0 9 10 255");
    EXPECT_EQ(Startup::BytesToDecimalText(Startup::CopyBytes(bytes, 0)), "");
    // The copied array starts at index 1, not 0.
    EXPECT_EQ(Startup::CopyBytes(bytes, 2).LowerBound(), 1);
}

} // namespace
