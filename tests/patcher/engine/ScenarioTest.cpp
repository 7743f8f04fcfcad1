// Whole update runs against a real HTTP server: what the patcher reports, what
// it asks the server for, and the installation it leaves.

#include "testkit/update/UpdateFixture.h"

#include "patcher/install/InstallLock.h"

#include <functional>

namespace patcher_test {
namespace {

namespace fs = std::filesystem;
using testkit::Files;
using testkit::kNewRelease;
using testkit::kOldRelease;
using testkit::ManifestFor;
using testkit::Recorder;
using testkit::UpdateFixture;

using namespace Mirava::Patcher;

// The states of a run that goes all the way, in the order reported. StateGettingVersion is missing
// because Start itself enters it and the recorded states are those that follow. This list and
// kServerFiles have to stay above kScenarios, which copies them during static initialization, and
// that runs in order of definition within a file.
const std::vector<PatcherState> kWholeRun = {
    StateGettingPatchData,     StateGettingChangeLog, StateCheckingFiles,   StateDownloading, StateInstalling,
    StateCheckingInstallation, StateCleaningUp,       StateUpdatingVersion, StateFinished};
// Fetched in this order before any download. The order counts, since requests are compared as a
// whole vector.
const std::vector<std::string> kServerFiles = {"Installation.xml.bz2", "Installation Manifest.xml.bz2",
                                               "Change Log.txt.bz2"};

struct Scenario {
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char* name;
    // Prepares installation and server; returns the base URL to use ("" for the tree's).
    std::function<std::string(UpdateFixture&)> prepare;
    std::vector<PatcherState> states; // reported after Start
    std::string error;                // the last error, "" for none
    std::vector<std::string> requests;
    // False means that files and record stay as prepare left them. An installation that was up to
    // date from the start counts as true.
    bool updated; // the installation ends as the new release with its record
};

class ScenarioTest : public UpdateFixture, public ::testing::WithParamInterface<Scenario> {};

// Puts the installation one release behind the server. Rows use it directly as their prepare step,
// or call it from a lambda that changes one more thing before or after it. The empty result
// selects the tree's own URL.
std::string PublishNewRelease(UpdateFixture& t) {
    t.Install(kOldRelease);
    t.SetInstalledVersion(ManifestFor(kOldRelease, "KVLink", {}));
    t.PublishRelease(kNewRelease);
    return "";
}

std::vector<std::string> With(std::vector<std::string> paths, std::initializer_list<std::string> more) {
    paths.insert(paths.end(), more);
    return paths;
}

// In a failing row the states stop at StateFailed and the requests show how far the run got:
// BadSignature ends after one request, WrongProgramCode after two and ServerError after three.
const Scenario kScenarios[] = {
    {"UpToDate",
     [](UpdateFixture& t) {
         t.Install(kNewRelease);
         // The installed record is made from what was just published, so both hashes agree and the
         // run ends once the server's record is fetched.
         t.SetInstalledVersion(t.PublishRelease(kNewRelease));
         return std::string();
     },
     {StateFinished},
     "",
     {"Installation.xml.bz2"},
     true},
    {"NewerReleaseFetchesOnlyWhatDiffers", PublishNewRelease, kWholeRun, "",
     With(kServerFiles, {"Download/data/relay.dat.bz2", "Download/KVLink.bin.bz2"}), true},
    {"MatchingLeftoverDownloadIsReused",
     [](UpdateFixture& t) {
         PublishNewRelease(t);
         // A file already in the download folder is compared with the manifest first. This one
         // matches, so KVLink.bin is missing from the expected requests.
         t.Install({{"Software Updates/Download/KVLink.bin", "new program"}});
         return std::string();
     },
     kWholeRun, "", With(kServerFiles, {"Download/data/relay.dat.bz2"}), true},
    {"MismatchingLeftoverIsFetchedAgain",
     [](UpdateFixture& t) {
         PublishNewRelease(t);
         t.Install({{"Software Updates/Download/KVLink.bin", "half a progr"}});
         return std::string();
     },
     kWholeRun, "", With(kServerFiles, {"Download/data/relay.dat.bz2", "Download/KVLink.bin.bz2"}), true},
    {"DownloadNotMatchingTheManifest",
     [](UpdateFixture& t) {
         PublishNewRelease(t);
         // Replaces the download but not the manifest, and the tree is then signed again. The
         // signature therefore holds, and the mismatch comes to light after the transfer but
         // before StateInstalling, so no installed file is touched.
         t.tree.AddDownload("KVLink.bin", "tampered program");
         t.tree.PublishTo(t.server, t.signingKey);
         return std::string();
     },
     {StateGettingPatchData, StateGettingChangeLog, StateCheckingFiles, StateDownloading, StateFailed},
     "KVLink.bin doesn't match the patch description.",
     With(kServerFiles, {"Download/data/relay.dat.bz2", "Download/KVLink.bin.bz2"}),
     false},
    {"BadSignature",
     [](UpdateFixture& t) {
         // Has to come before PublishNewRelease, which signs with this key.
         t.signingKey = &testkit::TestSigningKey::Shared(1536); // not the patcher's key
         return PublishNewRelease(t);
     },
     {StateFailed},
     "Bad cryptographic signature.",
     {"Installation.xml.bz2"},
     false},
    {"ManifestNotTheSignedOne",
     [](UpdateFixture& t) {
         // Set before publishing so that the signature covers it. The record passes the signature
         // check, and the run fails once the fetched manifest turns out not to have this hash.
         t.tree.SetRecordHash(std::string(128, '0'));
         return PublishNewRelease(t);
     },
     {StateGettingPatchData, StateFailed},
     "Bad patch data.",
     {"Installation.xml.bz2", "Installation Manifest.xml.bz2"},
     false},
    {"WrongProgramCode",
     [](UpdateFixture& t) {
         t.Install(kOldRelease);
         // The code is part of the manifest, so the mismatch shows after the second request and
         // not with the record.
         t.PublishRelease(kNewRelease, "KVLite");
         return std::string();
     },
     {StateGettingPatchData, StateFailed},
     "Bad program code.",
     {"Installation.xml.bz2", "Installation Manifest.xml.bz2"},
     false},
    {"RecordNotFound",
     [](UpdateFixture& t) {
         PublishNewRelease(t);
         t.server.SetFault("/KVUpdate/KVLnk3/Installation.xml.bz2",
                           testkit::FixtureHttpServer::Fault::NotFound);
         return std::string();
     },
     {StateFailed},
     "File not found.",
     {"Installation.xml.bz2"},
     false},
    {"ServerError",
     [](UpdateFixture& t) {
         PublishNewRelease(t);
         // The failed request still counts as made, so the change log stays in the expected
         // requests.
         t.server.SetFault("/KVUpdate/KVLnk3/Change Log.txt.bz2",
                           testkit::FixtureHttpServer::Fault::ServerError);
         return std::string();
     },
     {StateGettingPatchData, StateGettingChangeLog, StateFailed},
     "HTTP error 500.",
     kServerFiles,
     false},
    {"ConnectionRefused",
     [](UpdateFixture& t) {
         PublishNewRelease(t);
         testkit::FixtureHttpServer closed;
         // This URL replaces the tree's, so the fixture's own server sees no request and the
         // expected list is empty.
         std::string url = closed.BaseUrl() + "/KVUpdate/KVLnk3";
         closed.Stop(); // nothing listens on its port any more
         return url;
     },
     {StateFailed},
     "Couldn't connect to the patch server. It may be temporarily offline.",
     {},
     false},
};

TEST_P(ScenarioTest, Runs) {
    const Scenario& scenario = GetParam();
    std::string url = scenario.prepare(*this);
    // Taken after prepare, which changes the installation itself, and before the run starts.
    Files before = InstalledTree();
    std::string recordBefore = RecordedHash();

    Recorder recorder;
    auto patcher = StartPatcher(recorder, url);
    ASSERT_TRUE(RunToEnd(*patcher));

    EXPECT_EQ(recorder.states, scenario.states);
    EXPECT_EQ(recorder.errors.empty() ? "" : recorder.errors.back(), scenario.error);
    EXPECT_EQ(RequestedPaths(), scenario.requests);
    if (scenario.updated) {
        EXPECT_EQ(InstalledTree(), kNewRelease);
        EXPECT_EQ(RecordedHash(), tree.ManifestHash());
        // The clean-up has to remove the download whether it was fetched in this run or reused
        // from an earlier one.
        EXPECT_FALSE(fs::exists(root / "Software Updates/Download/KVLink.bin"));
    } else {
        EXPECT_EQ(InstalledTree(), before);
        EXPECT_EQ(RecordedHash(), recordBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Patcher, ScenarioTest, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateFixture, RestrictedFileIsNeitherFetchedNorInstalled) {
    Install(kOldRelease);
    Files release = kNewRelease;
    // Both byte orders are denied, so the restriction applies on whatever machine the test runs.
    PublishRelease(release, "KVLink",
                   {{"data/relay.dat", "<Restrict Class=\"Endianness\" Deny=\"Little;Big\"/>"}});
    Recorder recorder;
    auto patcher = StartPatcher(recorder);
    ASSERT_TRUE(RunToEnd(*patcher));
    EXPECT_EQ(recorder.states.back(), StateFinished);
    release.erase("data/relay.dat");
    EXPECT_EQ(InstalledTree(), release);
    EXPECT_EQ(RequestedPaths(), With(kServerFiles, {"Download/KVLink.bin.bz2"}));
    // data/lights.dat is announced once, by the check, because it already matches. KVLink.bin
    // differs and is announced six times: once when checked, twice for its download (added and
    // begun), then when installed, checked again and cleaned up.
    EXPECT_EQ(recorder.announced,
              (std::vector<std::string>{
                  "", "", "", "", // manifest and change log, each when added and when begun
                  "data/lights.dat", "KVLink.bin", "KVLink.bin", "KVLink.bin", // checked, fetched
                  "KVLink.bin", "KVLink.bin", "KVLink.bin", // installed, checked, cleaned up
                  ""}));
}

TEST_F(UpdateFixture, APatcherWaitsForNoOtherOnTheSameInstallation) {
    PublishNewRelease(*this);
    FileSystem files(root);
    // Held in the same process as the patcher, so the lock has to keep out a second holder there
    // too, not just another process.
    InstallLock other; // as the launcher or the program's own check would hold it
    std::error_code error;
    ASSERT_TRUE(other.Acquire(files, error));
    Recorder recorder;
    auto patcher = StartPatcher(recorder);
    ASSERT_TRUE(RunToEnd(*patcher));
    EXPECT_EQ(recorder.errors,
              std::vector<std::string>{
                  "Another update of this installation is running. Try again when it has finished."});
    EXPECT_EQ(InstalledTree(), kOldRelease);

    other.Release();
    Recorder second;
    auto again = StartPatcher(second);
    ASSERT_TRUE(RunToEnd(*again));
    EXPECT_EQ(InstalledTree(), kNewRelease);
}

TEST_F(UpdateFixture, ChangeLogAndStartupArgumentsComeFromTheServer) {
    // The arguments travel in the signed record, so they have to be set before PublishRelease.
    tree.SetStartupArguments("-debug");
    Install(kNewRelease);
    SetInstalledVersion(PublishRelease(kNewRelease));
    Recorder recorder;
    auto patcher = StartPatcher(recorder);
    ASSERT_TRUE(RunToEnd(*patcher));
    EXPECT_EQ(patcher->GetStartupArguments(), "-debug"); // taken even when nothing is to be done

    // Without a local record the installation counts as outdated although its files match. The
    // second run therefore fetches the change log, which an up-to-date run skips, and writes the
    // record again.
    fs::remove(root / "Software Updates/Installation.xml");
    Recorder second;
    auto again = StartPatcher(second);
    ASSERT_TRUE(RunToEnd(*again));
    EXPECT_EQ(again->GetChangeLog(), "Version 2\nFaster links.\n");
    EXPECT_EQ(RecordedHash(), tree.ManifestHash());
}

// No version is recorded beforehand, so the run goes through the whole list of states with no file
// to fetch. Installed files that the manifest doesn't list stay in place.
TEST_F(UpdateFixture, AnEmptyManifestStillRecordsTheNewVersion) {
    Install(kOldRelease);
    PublishRelease({});
    Recorder recorder;
    auto patcher = StartPatcher(recorder);
    ASSERT_TRUE(RunToEnd(*patcher));
    EXPECT_EQ(recorder.states, kWholeRun);
    EXPECT_EQ(InstalledTree(), kOldRelease);
    EXPECT_EQ(RecordedHash(), tree.ManifestHash());
}

TEST_F(UpdateFixture, ForceGoesOnWhenUpToDateAndBypassWins) {
    Install(kNewRelease);
    SetInstalledVersion(PublishRelease(kNewRelease));
    // Neither flag set is the UpToDate scenario. With force alone, matching hashes don't end the
    // run; bypass ends it at once, even when force is set too.
    const struct {
        bool bypass, force;
        std::vector<PatcherState> states;
    } cases[] = {{false, true, kWholeRun}, {true, true, {StateFinished}}, {true, false, {StateFinished}}};
    for (const auto& c : cases) {
        auto patcher = std::make_unique<Patcher>();
        patcher->SetInstallationFolder(root);
        patcher->SetBypass(c.bypass);
        patcher->SetForce(c.force);
        patcher->Start("KVLink", tree.BaseUrl(server));
        Recorder recorder;
        recorder.Attach(*patcher);
        ASSERT_TRUE(RunToEnd(*patcher));
        EXPECT_EQ(recorder.states, c.states) << c.bypass << c.force;
        EXPECT_EQ(InstalledTree(), kNewRelease);
    }
}

// RunToEnd isn't called, so the patcher stays in the state that Start enters and the calls below
// meet a run that has begun but not ended.
TEST_F(UpdateFixture, SettingsAndStartAreRefusedOnceStarted) {
    PublishRelease(kNewRelease);
    Recorder recorder;
    auto patcher = StartPatcher(recorder);
    EXPECT_EQ(patcher->GetState(), StateGettingVersion);
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { patcher->Start("KVLink", tree.BaseUrl(server)); }, [&] { patcher->SetBypass(true); },
             [&] { patcher->SetForce(true); }, [&] { patcher->SetInstallationFolder(root); }}) {
        try {
            call();
            ADD_FAILURE() << "not refused";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "Patcher already started.");
        }
    }
}

} // namespace
} // namespace patcher_test
