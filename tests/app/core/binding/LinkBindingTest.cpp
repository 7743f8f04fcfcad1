/*
 * Runs the binding against the real libKVLib.so: finding exports by name, taking over strings,
 * ending on fatal errors, queueing packets and timing frames. KVLINK_OUT_DIR names the folder that
 * holds the library. Building a binding on a wrong folder raises nothing by itself; the error
 * comes with the first call that needs an export. Trace callbacks live in the library while their
 * receivers are locals of a test, so the tests that register them also clear them.
 */
#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/debug/KVDebugger.h"
#include "app/core/binding/KVLibBinding.h"
#include "app/core/link/KVFrameTimer.h"
#include "app/core/link/KVPacket.h"
#include "app/core/startup/Startup.h"
#include "platform/Clock.h"
#include "testkit/clock/ManualClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

using namespace app;

namespace {

std::string OutDir() {
    const char* dir = std::getenv("KVLINK_OUT_DIR");
    // getenv gives null for an unset variable, and a std::string must not be built from null.
    return dir ? dir : "";
}

// Turns the fatal end into an exception so a test can see the message.
struct FatalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// The default handler ends the process, so tests that inspect the message pass this one, which
// leaves the failing call by throwing.
KVLibBinding::FatalHandler Throwing() {
    return [](const std::string& message) { throw FatalError(message); };
}

TEST(LinkBinding, LoadsTheLibraryFromItsFolderAndBindsExportsByName) {
    KVLibBinding link(nullptr, OutDir());
    EXPECT_EQ(link.LibraryPath(), OutDir() + "/libKVLib.so");
    EXPECT_EQ(link.TimeDiff(5, -3), 8);
    // The true difference is -4294967295, which is 1 modulo 2^32.
    EXPECT_EQ(link.TimeDiff(INT32_MIN, INT32_MAX), 1); // across the wrap
    EXPECT_EQ(link.Resolve("TimeDiff"), link.Resolve("TimeDiff"));
    Startup::RegisterTraceCallbacks(link);
    link.SetDebugCallbacks(nullptr, nullptr, nullptr, nullptr);
}

TEST(LinkBinding, StringsCrossAsLibraryOwnedOleStrings) {
    KVLibBinding link(nullptr, OutDir());
    using DirFn = void (*)(char16_t**);
    char16_t* variable = nullptr;
    // Resolve gives an address without a signature, so the cast must match the export exactly;
    // nothing checks it.
    reinterpret_cast<DirFn>(link.Resolve("OS_GetSystemDirectory"))(&variable);
    // TakeString nulls the caller's pointer, so taking it a second time gives empty text instead
    // of touching the library's string again.
    EXPECT_EQ(link.TakeString(variable), u"/usr/lib");
    EXPECT_EQ(variable, nullptr);
    EXPECT_EQ(link.TakeString(variable), u"");
}

TEST(LinkBinding, AMissingExportOrLibraryEndsWithAMessageNamingIt) {
    KVLibBinding link(nullptr, OutDir(), Throwing());
    try {
        link.Resolve("NoSuchExport");
        FAIL();
    } catch (const FatalError& e) {
        EXPECT_NE(std::string(e.what()).find("NoSuchExport"), std::string::npos) << e.what();
    }
    KVLibBinding nowhere(nullptr, "/nonexistent-folder", Throwing());
    try {
        nowhere.TimeDiff(1, 1);
        FAIL();
    } catch (const FatalError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent-folder/libKVLib.so"), std::string::npos)
            << e.what();
    }
}

TEST(LinkBindingDeathTest, TheDefaultFatalHandlerEndsTheProgram) {
    // The block runs in a child process; both its exit status and the library name in its error
    // output must match.
    EXPECT_EXIT(
        {
            KVLibBinding link(nullptr, "/nonexistent-folder");
            link.TimeDiff(1, 1);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "libKVLib.so");
}

// Packets through the real library with no adapter open: the library queues
// the frame, tries to write it, and reports each step through the trace
// callbacks, which reach the debugger as detail lines.
TEST(LinkBinding, PacketsAreQueuedAndTheirBytesTraced) {
    Startup startup;
    startup.ParseCommandLine("-debug");
    KVDebugger debugger;
    QStringList lines;
    QObject::connect(&debugger, &KVDebugger::WritingLine, [&](const QString& line) { lines << line; });
    // No UI is attached here, just the startup object that has parsed the debug switch.
    KVDebug::Attach(nullptr, &startup);
    KVDebug::RegisterDebugger(&debugger);
    KVLibBinding link(nullptr, OutDir());
    Startup::RegisterTraceCallbacks(link);

    KVPacket exit;
    exit.SetChannel(127);
    EXPECT_TRUE(exit.Send(link));
    int32_t failed = 0;
    // With no adapter open the write fails, and the frame stays in the queue. That is why the
    // second trace below begins with the same five bytes.
    EXPECT_EQ(link.SendQueue(failed), -1);
    EXPECT_EQ(lines, (QStringList{"DBG: SNDT: 126 125 95 119 126", "DBG: OOB: 1"}));

    lines.clear();
    KVPacket packet;
    // 0x150 is 336; its low 8 bits are 0x50, the 80 in the expected trace.
    packet.SetChannel(0x150); // the library sends the low 8 bits
    packet.buffer().Append(5);
    packet.buffer().Append(6);
    EXPECT_TRUE(packet.Send(link));
    link.SendQueue(failed);
    // Must stop the test on failure, since lines[0] is read next.
    ASSERT_EQ(lines.size(), 2);
    // The failed exit frame is still queued ahead of it.
    EXPECT_TRUE(lines[0].startsWith("DBG: SNDT: 126 125 95 119 126 126 80 5 6 ")) << lines[0].toStdString();

    // Clears the library's callbacks first, then the debugger, then the startup object, all before
    // these locals are destroyed.
    link.SetDebugCallbacks(nullptr, nullptr, nullptr, nullptr);
    KVDebug::RegisterDebugger(nullptr);
    KVDebug::Attach(nullptr, nullptr);
}

TEST(FrameTimer, MeasuresStepsAcrossTheCounterWrap) {
    KVLibBinding link(nullptr, OutDir());
    // Starts 16 ticks before the 32-bit counter wraps, so after 40 ticks it reads 24 and the step
    // must still come out as 40.
    testkit::ManualClock clock(0xFFFFFFF0u);
    KVFrameTimer timer(clock, link);
    EXPECT_EQ(timer.TimeStep(), 0);
    clock.Advance(40); // wraps past zero
    timer.Update();
    EXPECT_EQ(timer.TimeStep(), 40);
    EXPECT_FLOAT_EQ(timer.TimeStepInSeconds(), 0.04f);
    clock.Advance(17);
    timer.Update();
    EXPECT_EQ(timer.TimeStep(), 17);
    clock.Advance(5);
    // Reset drops the 5 ticks since the last update and starts measuring from now, so the next
    // step is 3, not 8.
    timer.Reset();
    EXPECT_EQ(timer.TimeStep(), 0);
    clock.Advance(3);
    timer.Update();
    EXPECT_EQ(timer.TimeStep(), 3);
}

} // namespace
