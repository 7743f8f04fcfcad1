// The patcher on its worker thread: events, pauses, Continue and Join.

#include "testkit/update/FaultyFileSystem.h"
#include "testkit/update/UpdateFixture.h"

#include "patcher/async/PatcherAsync.h"

#include <chrono>
#include <thread>

namespace patcher_test {
namespace {

namespace fs = std::filesystem;
using testkit::FaultyFileSystem;
using testkit::kNewRelease;
using testkit::kOldRelease;
using testkit::UpdateFixture;

using namespace Mirava::Patcher;

// Runs updates on PatcherAsync's worker thread and checks which states and errors it reports
// between one stop and the next. A test configures the patcher through Make, calls Start, and lets
// UntilStopped collect events into a Seen until the worker stops, either at a pause or at the end;
// Continue then begins the next run. Other tests cover Join during a stalled transfer and an
// exception thrown on the worker. The last one replaces the patcher with a tiny work object to hit
// the moment when Continue arrives before a pausing worker has stopped.
struct Seen {
    std::vector<PatcherState> states;
    std::vector<std::string> errors;
};

class AsyncTest : public UpdateFixture {
public:
    // Leaves the old release installed and the new one published, so every test starts with an
    // update to do.
    void SetUp() override {
        UpdateFixture::SetUp();
        Install(kOldRelease);
        PublishRelease(kNewRelease);
    }

    // Returns with the worker not yet started: the patcher's own Start only receives the program
    // name and address here. The settings are thus made before a second thread can be using them.
    std::unique_ptr<PatcherAsync> Make(bool pauseBeforeDownload) {
        auto async = std::make_unique<PatcherAsync>();
        async->GetPatcher().SetInstallationFolder(root);
        async->GetPatcher().SetPublicKey(key.PublicKeyHex().c_str());
        async->GetPatcher().Start("KVLink", tree.BaseUrl(server));
        async->SetPauseBeforeDownload(pauseBeforeDownload);
        return async;
    }

    // Drains the queue in order and drops events of other kinds. Only the test thread pops, so an
    // event seen by HasEvents is still there for PopEvent.
    static void Take(PatcherAsync& async, Seen& seen) {
        while (async.HasEvents()) {
            auto event = async.PopEvent();
            if (auto state = std::dynamic_pointer_cast<Events::StateChangeEvent>(event))
                seen.states.push_back(state->GetState());
            else if (auto error = std::dynamic_pointer_cast<Events::ErrorEvent>(event))
                seen.errors.push_back(error->GetText());
        }
    }

    // Everything the worker reports until its run ends.
    static Seen UntilStopped(PatcherAsync& async) {
        Seen seen;
        // Turns a worker that hangs into a failed check instead of an endless test.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (async.IsRunning() && std::chrono::steady_clock::now() < deadline) {
            Take(async, seen);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(async.IsRunning());
        // Events queued between the last Take in the loop and the worker's stop would be missed
        // without this final drain.
        Take(async, seen);
        return seen;
    }
};

TEST_F(AsyncTest, PausesBeforeInstallingUntilContinued) {
    auto async = Make(false);
    async->Start();
    // Each UntilStopped call returns only what is new since the previous one. StateInstalling
    // therefore closes this list and is not repeated after Continue.
    EXPECT_EQ(UntilStopped(*async).states,
              (std::vector<PatcherState>{StateGettingPatchData, StateGettingChangeLog, StateCheckingFiles,
                                         StateDownloading, StateInstalling}));
    EXPECT_EQ(InstalledTree(), kOldRelease); // paused before the first copy
    EXPECT_EQ(async->GetPatcher().GetChangeLog(), "Version 2\nFaster links.\n");

    async->Continue();
    EXPECT_EQ(UntilStopped(*async).states,
              (std::vector<PatcherState>{StateCheckingInstallation, StateCleaningUp, StateUpdatingVersion,
                                         StateFinished}));
    EXPECT_EQ(InstalledTree(), kNewRelease);

    async->Continue(); // after the end a run only finds that it is done
    EXPECT_TRUE(UntilStopped(*async).states.empty());
}

TEST_F(AsyncTest, PausesBeforeDownloadingWhenAsked) {
    auto async = Make(true);
    async->Start();
    EXPECT_EQ(UntilStopped(*async).states.back(), StateDownloading);
    EXPECT_EQ(RequestedPaths().size(), 3u); // the server files, no download yet
    async->Continue();
    // With both pauses on, the update takes three runs: up to StateDownloading, then the download
    // up to StateInstalling, then the installation to the end.
    EXPECT_EQ(UntilStopped(*async).states, std::vector<PatcherState>{StateInstalling});
    EXPECT_TRUE(fs::exists(root / "Software Updates/Download/data/relay.dat"));
    async->Continue();
    EXPECT_EQ(UntilStopped(*async).states.back(), StateFinished);
}

TEST_F(AsyncTest, JoinStopsAWorkerThatWaitsInATransfer) {
    server.SetFault("/KVUpdate/KVLnk3/Installation.xml.bz2", testkit::FixtureHttpServer::Fault::Stall);
    auto async = Make(false);
    async->Start();
    try {
        // The refused start must leave the first worker alone, since Join still has to stop it
        // below.
        async->Start();
        ADD_FAILURE() << "a second start was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "The async class is already running.");
    }
    async->Join(); // returns after the current step's wait
    EXPECT_FALSE(async->IsRunning());
    EXPECT_EQ(async->GetPatcher().GetState(), StateGettingVersion);
}

TEST_F(AsyncTest, AnExceptionInTheWorkerFailsTheUpdate) {
    auto async = std::make_unique<PatcherAsync>();
    // The callback is given each operation's name; an empty error code lets it proceed. An
    // exception escaping a thread function would end the whole process, so the worker has to catch
    // this one and report it.
    async->GetPatcher().SetFileSystem(std::make_shared<FaultyFileSystem>(
        root, [](const std::string& operation, const fs::path&) -> std::error_code {
            if (operation == "install")
                throw std::runtime_error("The disk went away.");
            return {};
        }));
    async->GetPatcher().Start("KVLink", tree.BaseUrl(server));
    async->Start();
    // The first run only reaches the pause before installing, so its events are ignored. The
    // "install" operation comes after Continue.
    UntilStopped(*async);
    async->Continue();
    Seen seen = UntilStopped(*async);
    EXPECT_EQ(seen.states, std::vector<PatcherState>{StateFailed});
    EXPECT_EQ(seen.errors, std::vector<std::string>{"The disk went away."});
}

// A worker whose first run pauses and then takes a while to wind down, so that
// the owner's Continue arrives while it is still running.
struct PausingWork {
    // Atomic because the worker changes both fields while the test thread reads them.
    std::atomic<int> runs{0};
    std::atomic<bool> pauseAnnounced{false};
};

// Declared ahead because the runner and the owner name each other; Step is defined after both,
// where the owner is complete.
class SlowPauseOwner;

class SlowPauseRunner : public AsyncHelp::AsyncRunnerBase<SlowPauseOwner> {
public:
    explicit SlowPauseRunner(SlowPauseOwner* owner) : owner_(owner) {}
    void Step(bool& sleep, bool& done) override;

private:
    SlowPauseOwner* owner_;
};

class SlowPauseOwner : public AsyncHelp::AsyncBase<PausingWork, SlowPauseRunner, SlowPauseOwner> {
    friend class SlowPauseRunner;
};

void SlowPauseRunner::Step(bool&, bool& done) {
    PausingWork& work = owner_->GetPatcher();
    // The old value is tested: the first call sees 0 and pauses, the second sees 1 and finishes,
    // leaving runs at 2.
    if (work.runs++ == 0) {
        paused_ = true;
        owner_->NotePausing();
        // Set only after the pause has been noted, so a test thread that sees the flag knows that
        // its Continue comes after the pause and during the sleep below.
        work.pauseAnnounced = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the tail of the pausing step
        return;
    }
    done = true;
}

TEST(AsyncBase, AContinueWhileTheWorkerIsStillPausingIsNotLost) {
    SlowPauseOwner owner;
    owner.Start();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!owner.GetPatcher().pauseAnnounced && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // Guards the test's premise: had the worker already stopped, Continue would be an ordinary
    // restart and prove nothing.
    ASSERT_TRUE(owner.IsRunning()); // still winding down
    owner.Continue();
    while (owner.IsRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // A lost Continue would leave the count at 1.
    EXPECT_EQ(owner.GetPatcher().runs, 2);
}

} // namespace
} // namespace patcher_test
