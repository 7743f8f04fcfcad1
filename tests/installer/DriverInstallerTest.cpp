// The installer's logic with injected operating-system answers, a recording
// process layer and a window whose timer runs in virtual time.

#include "installer/DriverInstaller.h"
#include "testkit/clock/ManualClock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

namespace installer {
namespace {

// Drives the installer through fakes for its three surroundings: the system's answers, the
// starting of processes and the window. Load asks the system which program to use, starts it
// through the process layer and sets the window's timer going; ticks then ask the child whether it
// has ended, and the outcome reaches the window as an error text, an exit code or both. The
// process recorder and the window share one manual clock, so poll times can be compared exactly.
// Tests set the fakes' public fields to steer a run and read others to judge it.
class OsAnswers final : public IOsQueries {
public:
    int32_t winNT = -1;
    int32_t win64 = -1;
    std::string OS_GetSystemDirectory() override { return "/system"; }
    std::string OS_GetWindowsDirectory() override { return "/windows"; }
    int32_t OS_IsWinNT() override { return winNT; }
    int32_t OS_IsWin64() override { return win64; }
};

// Records every start; a start fails with `failWith` when it is set. The
// child answers `end` and notes the time of each question.
class RecordingProcesses final : public IProcessLayer {
public:
    struct Started {
        std::string program;
        std::vector<std::string> arguments;
    };

    explicit RecordingProcesses(platform::IClock& clock) : clock_(clock) {}

    // The attempt is recorded before the failure check, so a start that fails still appears in
    // `starts`.
    StartResult Start(const std::string& program, const std::vector<std::string>& arguments) override {
        starts.push_back({program, arguments});
        if (failWith != 0)
            return StartResult{failWith, nullptr};
        // The child keeps a reference to this recorder and reports to it even from its destructor,
        // so the recorder must outlive it.
        return StartResult{0, std::make_unique<Child>(*this)};
    }

    std::vector<Started> starts;
    int failWith = 0;
    // Empty means the child is still running; a test fills it in to let the next poll see the end.
    std::optional<ChildEnd> end;
    // Set when a child object is destroyed, which shows that the installer let go of its handle.
    // Nothing here sets it back to false.
    bool released = false;
    std::vector<uint32_t> polls;

private:
    class Child final : public IChildProcess {
    public:
        explicit Child(RecordingProcesses& owner) : owner_(owner) {}
        ~Child() override { owner_.released = true; }
        std::optional<ChildEnd> Ended() override {
            // Noted before the answer is given, so a poll that finds the child still running
            // counts as well.
            owner_.polls.push_back(owner_.clock_.Milliseconds());
            return owner_.end;
        }

    private:
        RecordingProcesses& owner_;
    };

    platform::IClock& clock_;
};

// The window: its timer ticks on the manual clock; boxes and the unload are recorded.
class VirtualWindow final : public IInstallerWindow {
public:
    explicit VirtualWindow(testkit::ManualClock& clock) : clock_(clock) {}

    void StartTimer(int intervalMs) override {
        interval_ = static_cast<uint32_t>(intervalMs);
        // The first tick falls one whole interval after the start: started at 1000 with 500, it is
        // due at 1500.
        due_ = clock_.Milliseconds() + interval_;
        running = true;
    }
    void StopTimer() override { running = false; }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    void Unload(int exitCode) override {
        unloaded = exitCode;
        running = false; // the window and its timer are gone
    }

    // Moves the clock on to `until`, taking every tick that falls due on the way.
    void RunUntil(uint32_t until, DriverInstaller& installer) {
        // `running` is tested again after each tick, because OnTimer may stop the timer or unload
        // the window, and no further tick may follow then.
        while (running && due_ <= until) {
            clock_.Set(due_);
            // Moved on before the callback, so that a StartTimer called from within OnTimer would
            // set the next due time without this step being added on top.
            due_ += interval_;
            installer.OnTimer();
        }
        // Ticks leave the clock at their own due time; this covers the rest of the way, also when
        // the timer has stopped.
        clock_.Set(until);
    }

    bool running = false;
    std::vector<std::string> errors;
    std::optional<int> unloaded;

private:
    testkit::ManualClock& clock_;
    uint32_t interval_ = 0;
    uint32_t due_ = 0;
};

class DriverInstallerTest : public ::testing::Test {
protected:
    // Replaces the installer of an earlier call, so a reference returned before is dangling
    // afterwards. The fakes are shared and keep their state, which is why the looping tests clear
    // the recorded fields they depend on.
    DriverInstaller& Make(const std::string& folder = "/opt/kvlink") {
        installer_ = std::make_unique<DriverInstaller>(os, processes, window, folder);
        return *installer_;
    }

    testkit::ManualClock clock{1000};
    OsAnswers os;
    RecordingProcesses processes{clock};
    VirtualWindow window{clock};

private:
    // Declared after the fakes, so it is destroyed before them; it refers to them, and a child it
    // still holds writes to `processes` when it goes.
    std::unique_ptr<DriverInstaller> installer_;
};

TEST_F(DriverInstallerTest, TheProgramIsChosenByFamilyAndWordSize) {
    const std::string script = "/opt/kv link/Drivers/install-adapter-access";
    // In the first two cases the word size makes no difference: the NT family gets the same script
    // without arguments. The blank in the folder name shows that a path is passed on whole,
    // neither split nor quoted.
    struct Case {
        int32_t winNT;
        int32_t win64;
        std::string program;
        std::vector<std::string> arguments;
    } cases[] = {
        {-1, -1, script, {}},
        {-1, 0, script, {}},
        // The 95 family: the system's INF installer in the Windows directory,
        // the INF path one argument however many blanks it holds.
        {0,
         -1,
         "/windows/RunDLL32.exe",
         {"setupapi,InstallHinfSection", "DefaultInstall", "132",
          "/opt/kv link/Drivers/FTDI/Win9X/ftd2xx.inf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "NT " << c.winNT << ", 64-bit " << c.win64);
        processes.starts.clear();
        os.winNT = c.winNT;
        os.win64 = c.win64;
        DriverInstaller& installer = Make("/opt/kv link");
        installer.Load();
        ASSERT_EQ(processes.starts.size(), 1u);
        EXPECT_EQ(processes.starts[0].program, c.program);
        EXPECT_EQ(processes.starts[0].arguments, c.arguments);
        EXPECT_TRUE(installer.HasProcess());
        EXPECT_TRUE(window.running);
        EXPECT_TRUE(window.errors.empty());
        EXPECT_FALSE(window.unloaded);
    }
}

TEST_F(DriverInstallerTest, DriversFollowsTheProgramFolderWithOneSeparator) {
    for (const auto& [folder, program] : {
             // The same program must result with and without a trailing slash, and the root
             // folder, which is nothing but a slash, must not yield a doubled one.
             std::pair{"/opt/kvlink", "/opt/kvlink/Drivers/install-adapter-access"},
             std::pair{"/opt/kvlink/", "/opt/kvlink/Drivers/install-adapter-access"},
             std::pair{"/", "/Drivers/install-adapter-access"},
         }) {
        SCOPED_TRACE(folder);
        processes.starts.clear();
        Make(folder).Load();
        ASSERT_EQ(processes.starts.size(), 1u);
        EXPECT_EQ(processes.starts[0].program, program);
    }
}

TEST_F(DriverInstallerTest, TheNoticeNamesTheProduct) {
    EXPECT_EQ(DriverInstaller::ProductCaption(DriverInstaller::kNotice),
              "Installing the KVLink drivers, please wait...");
    // Every occurrence, and only the one spelt exactly so.
    EXPECT_EQ(DriverInstaller::ProductCaption("{Product}{Product} {product}"), "KVLinkKVLink {product}");
}

TEST_F(DriverInstallerTest, AFailedStartShowsTheSystemsTextAndTheQuotedPathThenEnds) {
    // The middle line of the text is the system's wording for the error number, so ENOENT gives
    // "No such file or directory". The program is put in quotes, while its arguments follow
    // unquoted, separated by blanks.
    struct Case {
        int32_t winNT;
        int error;
        std::string text;
    } cases[] = {
        {-1, ENOENT,
         "Could not start program.\nNo such file or directory\nPath: "
         "\"/opt/kvlink/Drivers/install-adapter-access\""},
        {0, EACCES,
         "Could not start program.\nPermission denied\nPath: \"/windows/RunDLL32.exe\" "
         "setupapi,InstallHinfSection DefaultInstall 132 /opt/kvlink/Drivers/FTDI/Win9X/ftd2xx.inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        window.errors.clear();
        os.winNT = c.winNT;
        processes.failWith = c.error;
        DriverInstaller& installer = Make();
        installer.Load();
        EXPECT_EQ(window.errors, std::vector<std::string>{c.text});
        EXPECT_EQ(window.unloaded, DriverInstaller::kExitFailed);
        EXPECT_FALSE(window.running);
        EXPECT_FALSE(installer.HasProcess());
    }
}

TEST_F(DriverInstallerTest, PollsEvery500MsAndEndsOnceTheInstallerHasEnded) {
    DriverInstaller& installer = Make();
    installer.Load(); // at 1000

    // One millisecond before the first tick at 1500, so nothing may have been asked yet.
    window.RunUntil(1499, installer);
    EXPECT_TRUE(processes.polls.empty());
    window.RunUntil(2200, installer);
    EXPECT_EQ(processes.polls, (std::vector<uint32_t>{1500, 2000}));
    EXPECT_FALSE(window.unloaded);

    // The end is noticed at the next tick, 2500, not when it happens. Exit status 0 makes it a
    // success even though the child wrote an error line.
    processes.end = ChildEnd{0, 0, "a warning on the way"}; // at 2200
    window.RunUntil(4000, installer);
    // Running on to 4000 would bring ticks at 3000 and 3500 if the timer had not stopped at 2500.
    EXPECT_EQ(processes.polls, (std::vector<uint32_t>{1500, 2000, 2500}));
    EXPECT_EQ(window.unloaded, DriverInstaller::kExitDone);
    EXPECT_FALSE(window.running);
    EXPECT_TRUE(processes.released);
    EXPECT_FALSE(installer.HasProcess());
    EXPECT_EQ(installer.CompletedSteps(), 1);
    EXPECT_EQ(processes.starts.size(), 1u); // one step only
    EXPECT_TRUE(window.errors.empty());
}

// The installer has no window of its own: how it failed is shown, with the
// last line it wrote, and Portfit ends as failed.
TEST_F(DriverInstallerTest, AFailedInstallerIsReportedWithItsExitStatusAndLastErrorLine) {
    // `end` holds the exit status, the signal and the last error line, in that order. With {-1,
    // 15, ""} the text names the signal instead of a status, and an empty last line adds no line
    // break.
    struct Case {
        ChildEnd end;
        std::string text;
    } cases[] = {
        {{127, 0, "/opt/kvlink/Drivers/install-adapter-access: 19: exec: pkexec: not found"},
         "The KVLink drivers were not installed: the installer ended with exit status 127.\n"
         "/opt/kvlink/Drivers/install-adapter-access: 19: exec: pkexec: not found"},
        {{126, 0, "Error executing command as another user: Request dismissed"},
         "The KVLink drivers were not installed: the installer ended with exit status 126.\n"
         "Error executing command as another user: Request dismissed"},
        {{1, 0, ""}, "The KVLink drivers were not installed: the installer ended with exit status 1."},
        {{-1, 15, ""}, "The KVLink drivers were not installed: the installer was ended by signal 15."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        window.errors.clear();
        window.unloaded.reset();
        // Without this the previous case's end would be seen at the first tick, and the check that
        // the installer is still waiting would fail.
        processes.end.reset();
        DriverInstaller& installer = Make();
        installer.Load();
        // Load makes the first tick due 500 ms from now, so this step takes exactly one: in the
        // first case at 1500, with the end then seen at 2000.
        window.RunUntil(clock.Milliseconds() + 500, installer);
        EXPECT_FALSE(window.unloaded);
        processes.end = c.end;
        window.RunUntil(clock.Milliseconds() + 500, installer);
        EXPECT_EQ(window.errors, std::vector<std::string>{c.text});
        EXPECT_EQ(window.unloaded, DriverInstaller::kExitFailed);
        EXPECT_FALSE(window.running);
        EXPECT_FALSE(installer.HasProcess());
    }
}

TEST_F(DriverInstallerTest, ALetGoInstallerIsNoLongerPolled) {
    DriverInstaller& installer = Make();
    installer.Load();
    installer.CloseProcessHandle();
    EXPECT_TRUE(processes.released);
    // A tick that arrives after the handle was let go must neither ask the child nor end the
    // program.
    installer.OnTimer();
    EXPECT_TRUE(processes.polls.empty());
    EXPECT_FALSE(window.unloaded);
}

} // namespace
} // namespace installer
