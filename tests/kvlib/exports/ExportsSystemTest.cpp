/*
 * Calls the library's exports directly and also inspects the built library file, comparing its
 * visible symbols with the names in the export map. The string tests follow one ownership rule: a
 * variable is filled, may be refilled by later calls, and is freed once at the end. The trace
 * tests share counters that are never reset, so their expected values are running totals.
 */
#include "kvlib/include/KVLib.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

// Defined in a C file, so it needs C linkage here; a C++ mangled name would not be found at link
// time.
extern "C" int KvlibCSignatureCount(void);

namespace {

// Takes the length from the string's header and not from a terminator, so embedded zeros are kept.
// Null reads as empty, and the caller still owns s.
std::u16string Read(OleStr s) {
    return std::u16string(s ? s : u"", OleStrLen(s));
}

std::string LibraryPath() {
    return std::string(std::getenv("KVLINK_OUT_DIR")) + "/libKVLib.so";
}

std::set<std::string> MapNames() {
    std::ifstream in(std::string(KVLINK_SOURCE_DIR) + "/kvlib/exports/KVLib.map");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // Comments go first, since a word followed by a semicolon inside one would be taken for an
    // export. The pattern ends at the first asterisk, so it matches only comments without one in
    // their text.
    text = std::regex_replace(text, std::regex(R"(/\*[^*]*\*/)"), "");
    std::set<std::string> names;
    // A name counts only when a semicolon follows it directly; a wildcard entry such as "*;" adds
    // nothing.
    std::regex name(R"(([A-Za-z_][A-Za-z0-9_]*);)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), name); it != std::sregex_iterator(); ++it)
        names.insert((*it)[1]);
    return names;
}

} // namespace

TEST(Exports, OnlyListedNamesAreVisible) {
    std::string cmd = "nm -D --defined-only " + LibraryPath();
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::set<std::string> allowed = MapNames();
    // A map that could not be read stops the test here, instead of having every symbol reported as
    // leaked.
    ASSERT_TRUE(allowed.count("SendPacket"));
    std::array<char, 512> line{};
    int exported = 0;
    while (fgets(line.data(), line.size(), p)) {
        std::string l(line.data());
        std::smatch m;
        // The symbol is the last word on a line of nm output, whatever address and type letter
        // come before it.
        if (!std::regex_search(l, m, std::regex(R"(\s([A-Za-z_][A-Za-z0-9_@.]*)\s*$)")))
            continue;
        std::string sym = m[1];
        if (sym.find('@') != std::string::npos) // version nodes of the toolchain
            continue;
        EXPECT_TRUE(allowed.count(sym)) << "leaked symbol " << sym;
        ++exported;
    }
    EXPECT_EQ(pclose(p), 0);
    // Without a minimum, empty output from nm would pass, as the loop would have checked nothing.
    EXPECT_GE(exported, 10);
}

TEST(Exports, CProgramsBindEveryExportWithItsSignature) {
    // 47 exports plus the four OLE string functions.
    EXPECT_EQ(KvlibCSignatureCount(), 51);
}

TEST(Exports, OleStringsKeepTheirLengthAndEmbeddedZeros) {
    const char16_t text[] = {u'a', 0, u'\u00e9'};
    OleStr s = OleStrAlloc(text, 3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(OleStrLen(s), 3u);
    // Three units of two bytes make 6; the closing zero unit is not counted.
    EXPECT_EQ(reinterpret_cast<uint32_t*>(s)[-1], 6u); // byte count before the units
    EXPECT_EQ(s[3], 0);
    // The source lies in the string being replaced, so its unit must be copied before the old
    // storage goes.
    EXPECT_EQ(OleStrReAlloc(&s, s + 2, 1), -1); // source inside the target
    EXPECT_EQ(Read(s), u"\u00e9");
    OleStrFree(s);
    EXPECT_EQ(OleStrLen(nullptr), 0u);
    OleStrFree(nullptr);
}

TEST(Exports, OleStringRefilledWithShorterAndLongerTextHoldsEachExactly) {
    // One variable reused for many results, as the binding reads a document's arguments.
    const std::u16string texts[] = {u"Channel 1 brightness", u"7", u"", std::u16string(300, u'x'), u"ab"};
    // Null is a valid start: the first refill acts as an allocation, and later ones replace what
    // the variable holds.
    OleStr s = nullptr;
    for (const std::u16string& text : texts) {
        ASSERT_EQ(OleStrReAlloc(&s, text.data(), static_cast<uint32_t>(text.size())), -1);
        EXPECT_EQ(Read(s), text);
        EXPECT_EQ(s[text.size()], 0);
    }
    ASSERT_EQ(OleStrReAlloc(&s, nullptr, 3), -1); // no units: zeros
    EXPECT_EQ(Read(s), std::u16string(3, 0));
    OleStrFree(s);
}

TEST(Exports, OleStringTooLongIsRefusedAndLeavesTheVariable) {
    // A count whose byte length cannot be stored in the header.
    const uint32_t tooLong = 0x80000000u;
    EXPECT_EQ(OleStrAlloc(nullptr, tooLong), nullptr);
    OleStr s = OleStrAlloc(u"keep", 4);
    EXPECT_EQ(OleStrReAlloc(&s, nullptr, tooLong), 0);
    // s holds four units, so the count must be refused before the source is read.
    EXPECT_EQ(OleStrReAlloc(&s, s, tooLong), 0); // a source inside the variable too
    EXPECT_EQ(Read(s), u"keep");
    EXPECT_EQ(OleStrReAlloc(nullptr, u"x", 1), 0);
    OleStrFree(s);
}

TEST(Exports, OperatingSystemQueries) {
    OleStr dir = nullptr;
    OS_GetSystemDirectory(&dir);
    EXPECT_EQ(Read(dir), u"/usr/lib");
    // The variable still holds the first result; the call replaces it, so one free at the end is
    // enough.
    OS_GetWindowsDirectory(&dir);
    EXPECT_EQ(Read(dir), u"/usr");
    OleStrFree(dir);
    OS_GetSystemDirectory(nullptr); // no variable: nothing happens
    EXPECT_EQ(OS_IsWinNT(), -1);
    EXPECT_EQ(OS_IsWin64(), sizeof(void*) == 8 ? -1 : OS_IsWin64());
}

TEST(Exports, TimeDiffWrapsIn32Bits) {
    struct Case {
        int32_t a, b, diff;
    };
    // Differences are taken modulo 2^32: -2147483648 - 1 comes out as 2147483647, and 2147483647 -
    // (-2147483648) = 4294967295 comes out as -1. The smallest value is written as a subtraction
    // because 2147483648 does not fit in an int.
    const Case cases[] = {
        {5, -5, 10},
        {-2147483647 - 1, 1, 2147483647},
        {0, 1, -1},
        {2147483647, -2147483647 - 1, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeDiff(c.a, c.b), c.diff) << c.a << " " << c.b;
}

namespace {

// Calls of each trace procedure, by the order SetDebugCallbacks takes them.
int g_calls[4] = {};
void CountReceived(const uint8_t*, int32_t) {
    ++g_calls[0];
}
void CountSent(const uint8_t*, int32_t) {
    ++g_calls[1];
}
void CountSending(const uint8_t*, int32_t) {
    ++g_calls[2];
}
void CountLinkError(const uint8_t*, int32_t) {
    ++g_calls[3];
}

// With no adapter open a queued packet's write fails: "sending" and then a
// link error, the only trace calls that need no device.
void FailOneWrite() {
    const uint8_t payload[] = {1, 2, 3};
    // Queueing succeeds without a device; the failure shows only when SendQueue tries to write, as
    // a return of -1 with failed set to -1.
    ASSERT_EQ(SendPacket(5, payload, 3), -1);
    int32_t failed = 0;
    ASSERT_EQ(SendQueue(&failed), -1);
    ASSERT_EQ(failed, -1);
}

} // namespace

TEST(Exports, TraceProceduresAreCalledUntilClearedAndNullEntriesSkipped) {
    // FailOneWrite depends on nothing being open, so a device left by an earlier test is closed
    // first.
    CloseDevice();
    SetDebugCallbacks(CountReceived, CountSent, CountSending, CountLinkError);
    FailOneWrite();
    EXPECT_EQ(std::vector<int>(g_calls, g_calls + 4), (std::vector<int>{0, 0, 1, 1}));

    SetDebugCallbacks(nullptr, nullptr, nullptr, CountLinkError); // only the error procedure
    FailOneWrite();
    // Only the error count moves from 1 to 2. The sending count stays at 1 because its entry is
    // now null, not because the step was left out.
    EXPECT_EQ(std::vector<int>(g_calls, g_calls + 4), (std::vector<int>{0, 0, 1, 2}));

    SetDebugCallbacks(nullptr, nullptr, nullptr, nullptr);
    FailOneWrite();
    FailOneWrite();
    // Two more failed writes change no total, so clearing removed the error procedure as well.
    EXPECT_EQ(std::vector<int>(g_calls, g_calls + 4), (std::vector<int>{0, 0, 1, 2}));
}
