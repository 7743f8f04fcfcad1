// Disk faults and crashes at every point of an update.

#include "testkit/update/FaultyFileSystem.h"
#include "testkit/update/UpdateFixture.h"

#include <cerrno>

namespace patcher_test {
namespace {

namespace fs = std::filesystem;
using testkit::FaultyFileSystem;
using testkit::kNewRelease;
using testkit::kOldRelease;
using testkit::ManifestFor;
using testkit::Recorder;
using testkit::SimulatedCrash;
using testkit::UpdateFixture;

using namespace Mirava::Patcher;

class FaultTest : public UpdateFixture {
public:
    void SetUp() override {
        UpdateFixture::SetUp();
        Install(kOldRelease);
        SetInstalledVersion(ManifestFor(kOldRelease, "KVLink", {}));
        PublishRelease(kNewRelease);
    }

    // The file system and the key are set before Start, and the recorder is attached after it. The
    // rule receives an operation's name and its path relative to the installation: an error code
    // makes the operation fail, an empty one lets it go ahead.
    std::unique_ptr<Patcher> StartWith(FaultyFileSystem::Rule rule, Recorder& recorder) {
        auto patcher = std::make_unique<Patcher>();
        patcher->SetFileSystem(std::make_shared<FaultyFileSystem>(root, std::move(rule)));
        patcher->SetPublicKey(key.PublicKeyHex().c_str());
        patcher->Start("KVLink", tree.BaseUrl(server));
        recorder.Attach(*patcher);
        return patcher;
    }
};

// Removing the whole folder also clears downloads and half-finished work of the previous round.
// The release on the server stays published.
void ResetInstallation(FaultTest& t) {
    fs::remove_all(t.root);
    t.Install(kOldRelease);
    t.SetInstalledVersion(ManifestFor(kOldRelease, "KVLink", {}));
}

// The generic category supplies the system's own message for an errno value, which some of the
// expected texts end with.
std::error_code Errno(int value) {
    return {value, std::generic_category()};
}

TEST_F(FaultTest, DiskErrorsFailTheUpdateWithTheirTexts) {
    const std::string permission =
        "Unable to copy the file. You may not have permission to update the game files. Try logging onto the "
        "account you used for installation. Alternatively if you have another copy of the game running, exit "
        "that "
        "and try the update again. If neither of these options work, it's possible the current verson's "
        "files are "
        "read only. This often happens if you are either playing for CD, or just copied the files over from "
        "one. "
        "To fix this, right click the game folder, select Properties, and uncheck the Read-Only box.";
    // The text depends on the operation as well as the error: EACCES gives the long permission
    // text on install, another on mkdir and "Couldn't open the file." on write. EROFS on install
    // has no wording of its own, so a general prefix is followed by the system's message.
    const struct {
        const char* operation;
        std::string path;
        int error;
        std::string text;
    } cases[] = {
        {"install", "KVLink.bin", EIO, "I/O error. Is another copy of the game running? Close it if so."},
        {"install", "KVLink.bin", EACCES, permission},
        {"install", "KVLink.bin", ENOSPC,
         "Your hard drive is full. Clear up some space and try the update again."},
        {"install", "KVLink.bin", EROFS, "Boost error while installing: Read-only file system"},
        {"mkdir", "data", EACCES, "Boost error while adding directories: Permission denied"},
        {"mkdir", "Software Updates/Download/data", ENOSPC,
         "Boost error while updating: No space left on device"},
        {"write", "Software Updates/Download/KVLink.bin", EACCES, "Couldn't open the file."},
        {"read", "data/lights.dat", EIO, "Unable to compute an old file's hash."},
        {"read", "Software Updates/Download/KVLink.bin", EIO, "Unable to compute a new file's hash."},
        {"remove", "Software Updates/Download/KVLink.bin", EBUSY,
         "Unable to delete a temporary file used for patch installation."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation + (" " + c.path));
        ResetInstallation(*this);
        Recorder recorder;
        // The rule fails just the one operation on the one path and leaves the rest to the real
        // disk. It refers to c and so must not outlive this round, which holds because the patcher
        // ends with it.
        auto patcher = StartWith(
            [&](const std::string& operation, const fs::path& path) {
                return operation == c.operation && path == c.path ? Errno(c.error) : std::error_code();
            },
            recorder);
        ASSERT_TRUE(RunToEnd(*patcher));
        EXPECT_EQ(recorder.states.back(), StateFailed);
        // Exactly one error may be reported, and the recorded hash must still be the old one, so
        // that a later run knows the update is outstanding.
        EXPECT_EQ(recorder.errors, std::vector<std::string>{c.text});
        EXPECT_EQ(RecordedHash(), testkit::Sha512HexOf(ManifestFor(kOldRelease, "KVLink", {})));
    }
}

TEST_F(FaultTest, ACheckOfAFileThatVanishedFails) {
    Recorder recorder;
    auto patcher = StartWith(
        [&](const std::string& operation, const fs::path& path) {
            // The rule deletes the file itself and then reports no error, so the patcher's own
            // removal goes ahead and finds nothing there.
            if (operation == "remove" && path == "Software Updates/Download/KVLink.bin")
                fs::remove(root / path); // someone else got there first
            return std::error_code();
        },
        recorder);
    ASSERT_TRUE(RunToEnd(*patcher));
    EXPECT_EQ(recorder.errors,
              std::vector<std::string>{"The patch install file has already been deleted. Are "
                                       "you running two patchers at once?"});
}

// Runs a patcher to the end on the real file system; the installation must then be the new release.
void ExpectRepairedByRerun(FaultTest& t) {
    Recorder recorder;
    auto patcher = t.StartPatcher(recorder);
    ASSERT_TRUE(FaultTest::RunToEnd(*patcher));
    // A failed assertion ends this helper but not the caller's loop. The message carries the
    // patcher's last error, if it reported one.
    ASSERT_EQ(recorder.states.back(), StateFinished)
        << (recorder.errors.empty() ? "" : recorder.errors.back());
    EXPECT_EQ(t.InstalledTree(), kNewRelease);
    EXPECT_EQ(t.RecordedHash(), t.tree.ManifestHash());
}

TEST_F(FaultTest, AnUpdateKilledAfterAnyStepIsCompletedByTheNextRun) {
    // Round n stops the update after n steps, so the stopping point moves on by one each time. The
    // loop has no limit of its own and ends when a run finishes within its steps.
    for (int steps = 1;; ++steps) {
        SCOPED_TRACE("killed after step " + std::to_string(steps));
        ResetInstallation(*this);
        {
            Recorder recorder;
            auto patcher = StartPatcher(recorder);
            // The final state is checked before a step, so a run that needs fewer steps than
            // allowed is not driven past its end.
            for (int i = 0; i < steps && !IsFinalState(patcher->GetState()); ++i) {
                bool moreWork = false;
                bool stateChanged = false;
                patcher->Step(moreWork, stateChanged, std::chrono::seconds(1));
            }
            // This block is no loop, so the break ends the outer one. A finished run has nothing
            // left to repair.
            if (patcher->GetState() == StateFinished)
                break; // every step has been a killing point
            ASSERT_NE(patcher->GetState(), StateFailed);
        } // killed: the patcher is gone with whatever it left on disk
        ExpectRepairedByRerun(*this);
    }
}

TEST_F(FaultTest, AnUpdateKilledDuringAnyDiskOperationIsCompletedByTheNextRun) {
    // Finer than stopping between steps: round n breaks off at the n-th disk operation, which may
    // lie in the middle of a step.
    for (int killAt = 1;; ++killAt) {
        SCOPED_TRACE("killed at disk operation " + std::to_string(killAt));
        ResetInstallation(*this);
        // Both variables stand outside the block because the rule refers to the counter and the
        // result is read after the patcher is gone.
        int operations = 0;
        bool killed = false;
        {
            Recorder recorder;
            auto patcher = StartWith(
                [&](const std::string&, const fs::path&) -> std::error_code {
                    // With killAt at 3, two operations go through and the third throws before it
                    // is carried out. The exception must pass through the patcher up to this test,
                    // since one swallowed on the way would leave killed false.
                    if (++operations == killAt)
                        throw SimulatedCrash();
                    return {};
                },
                recorder);
            try {
                // The result is not needed: a run that was not broken off ends the loop below.
                RunToEnd(*patcher);
            } catch (const SimulatedCrash&) {
                killed = true;
            }
        }
        // The run had fewer than killAt operations, so the earlier rounds have already covered
        // them all.
        if (!killed)
            break;
        ExpectRepairedByRerun(*this);
    }
}

} // namespace
} // namespace patcher_test
