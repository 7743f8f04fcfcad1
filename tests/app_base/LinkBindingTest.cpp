/*
 * Loads the library from the folder in KVLINK_OUT_DIR and drives it through KVLibBinding: integer
 * calls, strings handed over by pointer, and lookups or loads that fail. The failure tests install
 * a handler that throws, so the message can be read in place, while the default handler ends the
 * process and needs a death test. The frame timer gets the same binding and a manual clock, which
 * makes its steps exact.
 */
#include "app/core/KVFrameTimer.h"
#include "app/core/KVLibBinding.h"
#include "app/core/Startup.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

using namespace kvapp;

namespace {

// An unset variable becomes an empty string, since a std::string must not be built from a null
// pointer.
std::string OutDir() {
    const char* dir = std::getenv("KVLINK_OUT_DIR");
    return dir ? dir : "";
}

// Turns the fatal end into an exception so a test can see the message.
struct FatalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
KVLibBinding::FatalHandler Throwing() {
    return [](const std::string& message) { throw FatalError(message); };
}

TEST(LinkBinding, LoadsTheLibraryFromItsFolderAndBindsExportsByName) {
    KVLibBinding link(nullptr, OutDir());
    EXPECT_EQ(link.LibraryPath(), OutDir() + "/libKVLib.so");
    EXPECT_EQ(link.TimeDiff(5, -3), 8);
    // INT32_MIN - INT32_MAX is -4294967295, which is 1 modulo 2^32: the tick after the largest
    // value counts as one step.
    EXPECT_EQ(link.TimeDiff(INT32_MIN, INT32_MAX), 1); // across the wrap
    EXPECT_EQ(link.Resolve("TimeDiff"), link.Resolve("TimeDiff"));
    Startup::RegisterTraceCallbacks(link);
    link.SetDebugCallbacks(nullptr, nullptr, nullptr, nullptr);
}

TEST(LinkBinding, StringsCrossAsLibraryOwnedOleStrings) {
    KVLibBinding link(nullptr, OutDir());
    using DirFn = void (*)(char16_t**);
    char16_t* variable = nullptr;
    reinterpret_cast<DirFn>(link.Resolve("OS_GetSystemDirectory"))(&variable);
    // Taking the string also nulls the caller's pointer, so the second take yields an empty
    // string.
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
    // Built outside the try block: a missing library must be reported by the first call, not by
    // the constructor.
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
    EXPECT_EXIT(
        {
            KVLibBinding link(nullptr, "/nonexistent-folder");
            link.TimeDiff(1, 1);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "libKVLib.so");
}

TEST(FrameTimer, MeasuresStepsAcrossTheCounterWrap) {
    KVLibBinding link(nullptr, OutDir());
    // 16 ticks before the wrap. Advancing by 40 leaves the counter at 24, and 24 - (-16) is still
    // 40.
    platform::ManualClock clock(0xFFFFFFF0u);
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
    // Reset starts a new step at the current time, so the 5 ticks before it are dropped and the
    // next step is 3, not 8.
    timer.Reset();
    EXPECT_EQ(timer.TimeStep(), 0);
    clock.Advance(3);
    timer.Update();
    EXPECT_EQ(timer.TimeStep(), 3);
}

} // namespace
