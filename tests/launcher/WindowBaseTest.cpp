// The progress window's event logic with synthetic events; the windows that
// draw it are tested offscreen, the whole chain in the launcher's tests.

#include "launcher/WindowBase.h"
#include "testkit/launcher/QueueOwner.h"

#include <gmock/gmock.h>

#include <map>

namespace {

using namespace Mirava::Patcher;
using testkit::QueueOwner;
using Win32::WindowBase;

// Records every text; approves by itself like the launcher's window, or waits
// for the test to approve like the window that asks Yes or No.
class RecordingWindow final : public WindowBase {
public:
    // With approvesAtOnce true, permission is granted inside the AskPermission call; with false,
    // the window stays unapproved until the test calls UserSaysYes.
    RecordingWindow(Owner& owner, bool approvesAtOnce) : WindowBase(owner), approvesAtOnce_(approvesAtOnce) {}
    void Create() override { ShowContactingText(); }
    // Leaves the launch flag alone, so a flag that turns true in these tests was set by
    // PumpPatcherEvents.
    bool PumpMessages(bool&) override { return true; }
    void Show() override { ++shows; }
    void SetText(int kind, const std::string& text) override { texts[kind] = text; }
    void ShowError() override { ++errors; }
    // Runs in the middle of PumpPatcherEvents, so a self-approving window calls Approve while
    // events are still being drained, and the base class has to cope with that.
    void AskPermission() override {
        ++asks;
        if (approvesAtOnce_)
            Approve();
    }
    void UserSaysYes() { Approve(); }

    // Keeps only the latest text of each kind. Reading a kind that was never set yields an empty
    // string, so an expected "" does not prove that SetText was called.
    std::map<int, std::string> texts;
    int shows = 0;
    int errors = 0;
    int asks = 0;

private:
    bool approvesAtOnce_;
};

TEST(WindowBaseTest, StateLineNamesEveryState) {
    // The values 0 and 12 lie just outside the states listed here and must give the fallback text
    // instead of failing. State 2 has no row.
    const std::pair<int, const char*> rows[] = {
        {1, "Getting version number"},
        {3, "Getting change log"},
        {4, "Checking files"},
        {5, "Downloading updates"},
        {6, "Asking permission"},
        {7, "Checking installation"},
        {8, "Cleaning up"},
        {9, "Updating version number"},
        {10, "Launching"},
        {11, ""},
        {0, "Improper state"},
        {12, "Improper state"},
    };
    for (auto [state, text] : rows) {
        // A fresh owner and window for each row keep an earlier row's text or queued event from
        // satisfying a later one.
        QueueOwner owner;
        RecordingWindow window(owner, false);
        bool launch = false;
        owner.State(static_cast<PatcherState>(state));
        window.PumpPatcherEvents(launch);
        EXPECT_EQ(window.texts[WindowBase::StateText], text) << state;
        EXPECT_EQ(launch, state == 10);
    }
}

TEST(WindowBaseTest, FileLineShowsTheProgressOnceATransferHasBegun) {
    // A total of 0 drops the "/total" part, and with done at 0 as well the brackets go too. A
    // known total is shown even at 0 bytes done, and an empty name suppresses the whole line
    // whatever the numbers are.
    const std::tuple<const char*, uint64_t, uint64_t, const char*> rows[] = {
        {"KVLink.bin", 400, 1000, "KVLink.bin (400/1000 bytes)"},
        {"KVLink.bin", 400, 0, "KVLink.bin (400 bytes)"},
        {"KVLink.bin", 0, 0, "KVLink.bin"},
        {"", 400, 1000, ""},
        {"lights/a.txt", 0, 1000, "lights/a.txt (0/1000 bytes)"},
    };
    for (auto [name, done, total, text] : rows)
        EXPECT_EQ(Win32::FileProgressText({name, done, total}), text);
}

// The launcher's window: permission at the version record, the worker let go
// past its pause at installing, file names shown from then on.
TEST(WindowBaseTest, SelfApprovingWindowLetsTheWorkerInstall) {
    QueueOwner owner;
    RecordingWindow window(owner, true);
    window.Create();
    EXPECT_EQ(window.texts[WindowBase::HeaderText], "Contacting the update server, just a second...");
    bool launch = false;
    owner.State(StateGettingPatchData);
    owner.State(StateGettingChangeLog);
    owner.State(StateCheckingFiles);
    owner.State(StateDownloading);
    // Queued before the installing state, so the message checked below also shows that the change
    // to installing does not wipe the file line.
    owner.File("KVLink.bin", 400, 1000);
    owner.State(StateInstalling);
    window.PumpPatcherEvents(launch);

    EXPECT_EQ(window.asks, 1);
    EXPECT_EQ(owner.continues, 2) << "once on approval, once at the pause before installing";
    EXPECT_EQ(window.texts[WindowBase::StateText], "Installing");
    EXPECT_EQ(window.texts[WindowBase::MessageText], "KVLink.bin (400/1000 bytes)");
    EXPECT_EQ(window.texts[WindowBase::ChangeLogText], "Faster links.");
    EXPECT_EQ(window.shows, 1) << "shown when checking files begins";
    EXPECT_FALSE(launch);
}

TEST(WindowBaseTest, WindowThatAsksWaitsAtInstallingUntilYes) {
    QueueOwner owner;
    RecordingWindow window(owner, false);
    bool launch = false;
    owner.State(StateGettingPatchData);
    // Arrives before approval: the window must hold it back yet remember it, because no further
    // file event is sent before the text is expected after Yes.
    owner.File("KVLink.bin", 10, 20);
    owner.State(StateInstalling);
    window.PumpPatcherEvents(launch);
    // The worker has reached its pause and must stay there; a continue here would install without
    // consent.
    EXPECT_EQ(owner.continues, 0);
    EXPECT_EQ(window.texts[WindowBase::StateText], "Asking permission");
    EXPECT_EQ(window.texts[WindowBase::MessageText], "Would you like to install this update?")
        << "file names stay hidden until approval";

    window.UserSaysYes();
    // One continue, not two as in the self-approving window: approval comes when the worker is
    // already waiting at installing, so this single call releases it.
    EXPECT_EQ(owner.continues, 1);
    EXPECT_EQ(window.texts[WindowBase::StateText], "Installing");
    EXPECT_EQ(window.texts[WindowBase::MessageText], "KVLink.bin (10/20 bytes)");
}

// A failing patcher announces state 11, then the error.
TEST(WindowBaseTest, ErrorShowsItsTextAndTheWayOut) {
    QueueOwner owner;
    RecordingWindow window(owner, false);
    bool launch = false;
    owner.State(StateGettingVersion);
    // State 11 alone leaves the state line blank, as the table above shows; the "Error" expected
    // below comes with the error event that follows.
    owner.State(StateFailed);
    owner.Error("Bad cryptographic signature.");
    window.PumpPatcherEvents(launch);
    EXPECT_EQ(window.errors, 1);
    EXPECT_TRUE(window.ErrorShown());
    EXPECT_EQ(window.texts[WindowBase::StateText], "Error");
    EXPECT_EQ(window.texts[WindowBase::MessageText], "Bad cryptographic signature.")
        << "shown although nothing was approved";
    EXPECT_FALSE(launch);
}

TEST(WindowBaseTest, DrainingStopsAtLaunch) {
    QueueOwner owner;
    RecordingWindow window(owner, true);
    bool launch = false;
    owner.State(StateUpdatingVersion);
    owner.State(StateFinished);
    // Sits behind the finishing state to show that the drain ends there and does not merely run
    // out of events.
    owner.State(StateFailed);
    window.PumpPatcherEvents(launch);
    EXPECT_TRUE(launch);
    // Three events were queued and two taken; the failure stays in the owner's queue, so it can
    // neither replace "Launching" nor raise an error.
    EXPECT_EQ(owner.events.size(), 1u);
    EXPECT_EQ(window.texts[WindowBase::StateText], "Launching");
}

} // namespace
