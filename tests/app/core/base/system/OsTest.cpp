/*
 * Covers the operating system helpers: version checks, desktop centring, building a command line
 * and starting programs, plus how long a Program keeps the debug output attached. Start logic is
 * tested with a launcher that only records its calls, and one test runs the real launcher on a
 * small system tool. Failures are observed through the boxes of a recording UI.
 */
#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/system/IProcessLauncher.h"
#include "app/core/base/system/KVOS.h"
#include "app/core/base/system/ProcessLauncher.h"
#include "app/core/startup/Program.h"
#include "platform/Clock.h"
#include "platform/RegistryStore.h"
#include "testkit/files/TempFolder.h"
#include "testkit/process/ChildGate.h"
#include "testkit/ui/RecordingUi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "app/core/binding/KVLibBinding.h"
#include "testkit/clock/ManualClock.h"

using namespace app;

namespace {

TEST(KVOS, Win98OrLaterByVersion) {
    struct Case {
        int platformId, major, minor;
        bool later;
    };
    // Platform 1 counts as later from 4.10 on, so 4.0 is refused and 4.10 accepted; 5.0 passes on
    // both platforms.
    const Case cases[] = {
        {1, 4, 0, false}, {2, 4, 0, false}, {1, 4, 10, true}, {2, 5, 0, true}, {1, 5, 0, true}};
    for (const Case& c : cases)
        EXPECT_EQ(KVOS::IsWin98OrLater({c.platformId, c.major, c.minor}), c.later) << c.platformId << c.major;
    // The forms without a version both answer true.
    EXPECT_TRUE(KVOS::IsWinNT());
    EXPECT_TRUE(KVOS::IsWin98OrLater());
}

TEST(KVOS, DesktopCentreFallsBackToTheScreen) {
    // The area is in pixels and the result in twips, at 15 twips to the pixel: 1920 * 15 / 2 =
    // 14400 and 1040 * 15 / 2 = 7800.
    const KVOS::TwipsPoint work = KVOS::DesktopCentre(KVOS::PixelRect{0, 0, 1920, 1040}, 28800, 16200);
    EXPECT_EQ(work.x, 14400);
    EXPECT_EQ(work.y, 7800);
    // Without a work area the centre is half the screen size, which is already in twips: 16200 / 2
    // = 8100.
    const KVOS::TwipsPoint none = KVOS::DesktopCentre(std::nullopt, 28800, 16200);
    EXPECT_EQ(none.x, 14400);
    EXPECT_EQ(none.y, 8100);
    // An area of zero size is treated like a missing one, giving 1000 / 2 and 600 / 2.
    const KVOS::TwipsPoint zero = KVOS::DesktopCentre(KVOS::PixelRect{0, 0, 0, 0}, 1000, 600);
    EXPECT_EQ(zero.x, 500);
    EXPECT_EQ(zero.y, 300);
}

// Starts no process. It notes each call before returning the preset result, so a start reported as
// failed is recorded too.
struct RecordingLauncher : IProcessLauncher {
    bool Start(const std::string& path, const std::vector<std::string>& arguments) override {
        starts.push_back({path, arguments});
        return result;
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> starts;
    bool result = true;
};

TEST(KVOS, ShellProgramStartsWithoutAShellAndReportsAFailedStart) {
    EXPECT_EQ(KVOS::CommandLineText("/opt/kvlink", "KVLink", ""), "\"/opt/kvlink/KVLink\"");
    // A trailing slash on the folder is not doubled, and arguments follow outside the quotes.
    EXPECT_EQ(KVOS::CommandLineText("/opt/kvlink/", "KVLink", "-debug2"), "\"/opt/kvlink/KVLink\" -debug2");
    testkit::RecordingUi ui;
    RecordingLauncher launcher;
    KVOS::ShellProgram(launcher, ui, "/opt/kvlink", "KVLink", "-debug2 ; rm x");
    ASSERT_EQ(launcher.starts.size(), 1u);
    EXPECT_EQ(launcher.starts[0].first, "/opt/kvlink/KVLink");
    // The argument text is split at spaces, and the semicolon arrives as an ordinary argument
    // instead of ending a command.
    EXPECT_EQ(launcher.starts[0].second, (std::vector<std::string>{"-debug2", ";", "rm", "x"}));
    EXPECT_TRUE(ui.boxes.empty());
    // From here the launcher reports failure, which must produce one critical box naming the
    // quoted path.
    launcher.result = false;
    KVOS::ShellProgram(launcher, ui, "/opt/kvlink", "KVLink", "");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Failed to start \"/opt/kvlink/KVLink\".");
    EXPECT_EQ(ui.boxes[0].title, "Error");
    EXPECT_EQ(ui.boxes[0].icon, MessageIcon::Critical);
}

TEST(KVOS, TheRealLauncherStartsAnAbsolutePathWithItsArguments) {
    // The process id keeps simultaneous runs from sharing a folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kvos-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // The spaces in the name show that an argument is passed whole; if it were split, no file of
    // this name would appear.
    const std::string marker = (dir / "made by touch").string();
    ProcessLauncher launcher;
    ASSERT_TRUE(launcher.Start("/usr/bin/touch", {marker}));
    // Reaped by the launcher, so not waited for here.
    EXPECT_TRUE(testkit::WaitUntil([&] { return std::filesystem::exists(marker); }));
    EXPECT_FALSE(launcher.Start("touch", {marker}));              // relative: never searched
    EXPECT_FALSE(launcher.Start((dir / "missing").string(), {})); // not there
    std::filesystem::remove_all(dir);
}

TEST(Program, AttachesTheDebugOutputForItsLifetime) {
    testkit::RecordingUi ui;
    testkit::ManualClock clock;
    RecordingLauncher launcher;
    KVLibBinding link(nullptr, std::getenv("KVLINK_OUT_DIR"));
    testkit::TempFolder home{"kvos"};
    platform::RegistryStore registry(home.File("registry"));
    {
        // The inner scope ends the Program while the UI lives on, so the boxes can be compared
        // before and after.
        Program program(ui, link, clock, launcher, registry);
        EXPECT_FALSE(program.startup().IsDebugMode());
        EXPECT_THROW(KVDebug::Assert(false, "inside"), AbandonError);
        EXPECT_EQ(ui.boxes.size(), 1u);
    }
    // The assertion still throws once the Program is gone, but no box is added because the UI is
    // no longer attached.
    EXPECT_THROW(KVDebug::Assert(false, "after"), AbandonError);
    EXPECT_EQ(ui.boxes.size(), 1u);
}

} // namespace
