// The launcher run in-process against a real update server on 127.0.0.1, a
// temporary installation and settings store, and a stand-in main program.
// The progress window here is a plain polling window; the Qt windows have
// their own tests.

#include "testkit/launcher/LauncherFixture.h"

#include "launcher/Launcher.h"
#include "launcher/UpdateModule.h"
#include "launcher/UpdateRun.h"
#include "testkit/clock/ManualClock.h"
#include "testkit/launcher/ProcessStarter.h"
#include "testkit/updatetree/Bzip2.h"

#include <gmock/gmock.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace launcher_test {
namespace {

namespace fs = std::filesystem;
using testkit::Files;
using testkit::LauncherFixture;
using testkit::Started;

using Mirava::Patcher::Win32::WindowBase;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Records what the launcher shows. Its window polls the event queue every few
// milliseconds; after an error it behaves as if the user clicked Close.
class RecordingUi final : public launcher::ILauncherUi, public launcher::IUpdateUi {
public:
    class Window final : public WindowBase {
    public:
        Window(Owner& owner, RecordingUi& ui) : WindowBase(owner), ui_(ui) {}
        void Create() override { ui_.created = true; }
        bool PumpMessages(bool& launch) override {
            if (ErrorShown())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (ui_.onTick)
                ui_.onTick();
            PumpPatcherEvents(launch);
            return true;
        }
        void Show() override { ui_.shown = true; }
        void SetText(int kind, const std::string& text) override {
            if (kind == StateText)
                ui_.states.push_back(text);
            if (kind == MessageText)
                ui_.message = text;
        }
        bool ShowsWhenCheckingFiles() override { return false; }
        void ShowError() override { Show(); }
        void AskPermission() override { Approve(); }

    private:
        RecordingUi& ui_;
    };

    void ShowError(const std::string& text) override { boxes.push_back(text); }
    std::unique_ptr<WindowBase> CreateUpdateWindow(WindowBase::Owner& owner) override {
        return std::make_unique<Window>(owner, *this);
    }

    std::vector<std::string> boxes;
    bool created = false;
    bool shown = false;
    std::vector<std::string> states;
    std::string message;
    std::function<void()> onTick;
};

// The clock moves only when a test moves it; the launcher's short pauses take no virtual time.
class NoSleep final : public platform::ISleeper {
public:
    void Sleep(uint32_t) override {}
};

const Files kOldRelease = {{"KVLink.bin", LauncherFixture::StandIn("v1")}, {"data.txt", "old data"}};
const Files kNewRelease = {
    {"KVLink.bin", LauncherFixture::StandIn("v2")}, {"data.txt", "new data"}, {"lights/extra.txt", "added"}};

class LauncherTest : public LauncherFixture {
public:
    int Run(std::vector<const char*> arguments) {
        launcher::UpdateRun updater({
            .clock = clock,
            .sleeper = sleeper,
            .ui = ui,
            .errors = errors,
            .updateUrl = tree.BaseUrl(server),
            .publicKey = publicKey,
        });
        launcher::Launcher launcher({
            .registry = *registry,
            .launcherFolder = launcherFolder,
            .starter = starter,
            .ui = ui,
            .updater = updater,
            .errors = errors,
        });
        arguments.insert(arguments.begin(), "KVLink");
        return launcher.LauncherMain(static_cast<int>(arguments.size()), arguments.data());
    }

    std::function<fs::path()> launcherFolder = [this] { return installation; };
    testkit::ManualClock clock{5000};
    NoSleep sleeper;
    testkit::ProcessStarter starter;
    RecordingUi ui;
    std::ostringstream errors;
    std::string publicKey = SigningKey().PublicKeyHex();
};

// Anything but a 4-byte 32-bit value of 1 means nothing is pending: the server
// is not asked, the value is left alone and the program starts at once.
TEST_F(LauncherTest, WithoutPendingUpdateStartsTheProgramAtOnce) {
    const std::optional<platform::RegistryValue> rows[] = {
        std::nullopt,                                               // never written
        LauncherFixture::Dword(0),                                  // cleared
        LauncherFixture::Dword(2),                                  // another number
        platform::RegistryValue{platform::RegString, {'1', 0}},     // a string
        platform::RegistryValue{platform::RegBinary, {1, 0, 0, 0}}, // 4 bytes, but not a 32-bit value
    };
    Install(kOldRelease);
    Publish(kNewRelease);
    for (const auto& row : rows) {
        SCOPED_TRACE(row ? row->type : 0);
        fs::remove(installation / "started");
        if (row)
            SetUpdateValue(*row);
        EXPECT_EQ(Run({"-debug", "my lights.kvlight"}), 0);
        std::optional<Started> started = WaitForStart();
        ASSERT_TRUE(started);
        EXPECT_EQ(started->version, "v1");
        EXPECT_EQ(started->folder, installation);
        EXPECT_THAT(started->arguments, ElementsAre("-debug", "my lights.kvlight"));
        EXPECT_EQ(UpdateValue(), row);
        EXPECT_FALSE(ui.created);
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(LauncherTest, PendingUpdateIsInstalledThenTheNewProgramStartsWithItsArguments) {
    Install(kOldRelease);
    Publish(kNewRelease, "-x");
    SetUpdateValue(Dword(1));

    EXPECT_EQ(Run({"a", "b c"}), 0);

    std::optional<Started> started = WaitForStart();
    ASSERT_TRUE(started);
    EXPECT_EQ(started->version, "v2"); // the program replaced by the update
    EXPECT_EQ(started->folder, installation);
    EXPECT_THAT(started->arguments, ElementsAre("-x", "a", "b c"));
    EXPECT_EQ(InstalledTree(), kNewRelease);
    EXPECT_EQ(UpdateValue(), Dword(0));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(ui.states.back(), "Launching");
    EXPECT_FALSE(ui.shown) << "an update that takes less than a second shows no window";
}

TEST_F(LauncherTest, UpToDateInstallationClearsTheRequestAndStarts) {
    Install(kOldRelease);
    Publish(kOldRelease, "-x");
    SetInstalledVersion(kOldRelease);
    SetUpdateValue(Dword(1));

    EXPECT_EQ(Run({}), 0);

    std::optional<Started> started = WaitForStart();
    ASSERT_TRUE(started);
    EXPECT_THAT(started->arguments, ElementsAre("-x"));
    EXPECT_EQ(UpdateValue(), Dword(0));
    EXPECT_EQ(server.Requests().size(), 1u) << "only the version record";
}

// An update that fails before any installed file was replaced leaves the
// installation whole: once the user has closed the error, the program starts
// as it is (a user without a network can still work) and the request stays,
// so the next start tries again. Every target is checked before the first is
// replaced, so a blocked file late in the release replaces nothing either.
TEST_F(LauncherTest, UpdateThatFailsBeforeReplacingAnythingStartsTheProgramAsItIs) {
    struct Row {
        const char* name;
        bool sign;
        const char* missingDownload;
        const char* blockedPath; // a folder planted there
        bool offline;
        const char* error;
    };
    const std::string kBlocked = "Boost error while installing: Is a directory";
    const Row rows[] = {
        {"unsigned version record", false, nullptr, nullptr, false, "Bad cryptographic signature."},
        {"missing download", true, "/KVUpdate/KVLnk2/Download/data.txt.bz2", nullptr, false,
         "File not found."},
        {"a folder where the last file goes", true, nullptr, "data.txt", false, kBlocked.c_str()},
        {"a folder under the last file's temporary name", true, nullptr, ".data.txt.part", false,
         kBlocked.c_str()},
        {"no network", true, nullptr, nullptr, true,
         "Couldn't connect to the patch server. It may be temporarily offline."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(installation);
        Install(kOldRelease);
        Files before = kOldRelease;
        if (row.blockedPath) {
            fs::remove(installation / row.blockedPath);
            fs::create_directories(installation / row.blockedPath / "inside");
            before.erase(row.blockedPath);
        }
        Publish(kNewRelease, "", row.sign ? &SigningKey() : nullptr);
        if (row.missingDownload)
            server.SetFault(row.missingDownload, testkit::FixtureHttpServer::Fault::NotFound);
        if (row.offline)
            server.Stop();
        SetUpdateValue(Dword(1));
        ui = RecordingUi();

        EXPECT_EQ(Run({"a"}), 0);

        EXPECT_EQ(ui.states.back(), "Error");
        EXPECT_EQ(ui.message, row.error);
        EXPECT_TRUE(ui.shown);
        EXPECT_EQ(UpdateValue(), Dword(1));
        EXPECT_EQ(InstalledTree(), before);
        std::optional<Started> started = WaitForStart();
        ASSERT_TRUE(started);
        EXPECT_EQ(started->version, "v1");
        EXPECT_THAT(started->arguments, ElementsAre("a"));
        if (row.missingDownload)
            server.SetFault(row.missingDownload, testkit::FixtureHttpServer::Fault::None);
        if (row.offline)
            break; // the server is gone for good
    }
}

// Once files were replaced, a failure starts nothing, as the installation is
// no longer the one that ran before.
TEST_F(LauncherTest, UpdateThatFailsAfterReplacingFilesStartsNothing) {
    Install(kOldRelease);
    Publish(kNewRelease);
    // The version record cannot be written where a folder stands.
    fs::create_directories(installation / "Software Updates" / "Installation.xml" / "inside");
    SetUpdateValue(Dword(1));

    EXPECT_EQ(Run({"a"}), 0);

    EXPECT_EQ(ui.states.back(), "Error");
    EXPECT_EQ(ui.message, "Unable to update the installation's version number.");
    EXPECT_EQ(InstalledTree(), kNewRelease);
    EXPECT_FALSE(StandInRan());
    EXPECT_EQ(UpdateValue(), Dword(1));
}

// Regular files left anywhere under the folder.
std::vector<std::string> FilesBelow(const fs::path& folder) {
    std::vector<std::string> files;
    if (fs::exists(folder))
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (!entry.is_directory())
                files.push_back(fs::relative(entry.path(), folder).generic_string());
    return files;
}

// A run that dies in the middle of installing leaves some files new and some
// old. The next start must not run that mix: it completes the install from
// the verified downloads without the server, or, when it cannot, says so,
// starts nothing and keeps the request for the start after.
TEST_F(LauncherTest, InstallInterruptedByACrashIsCompletedOrNothingStarts) {
    Files release = kNewRelease;
    release["zz-large.bin"] = std::string(256 * 1024, 'x'); // installed last, past the child's size limit
    Install(kOldRelease);
    Publish(release);
    // Every download is at hand already, so the crashing run writes nothing big before installing.
    for (const auto& [path, content] : release) {
        fs::create_directories((installation / "Software Updates" / "Download" / path).parent_path());
        std::ofstream(installation / "Software Updates" / "Download" / path, std::ios::binary) << content;
    }
    SetUpdateValue(Dword(1));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The large file's copy exceeds the limit: the process dies mid-install, as in a crash.
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        Run({});
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the run did not die installing";
    ASSERT_NE(InstalledTree(), kOldRelease);
    ASSERT_NE(InstalledTree(), release);
    EXPECT_FALSE(StandInRan());
    server.Stop(); // the next start has no server

    // The large file's download is damaged: the install cannot be completed.
    const fs::path large = installation / "Software Updates" / "Download" / "zz-large.bin";
    std::ofstream(large, std::ios::binary | std::ios::app) << "damage";
    const Files mixed = InstalledTree();
    ui = RecordingUi();
    EXPECT_EQ(Run({"a"}), 0);
    EXPECT_EQ(ui.states.back(), "Error");
    EXPECT_THAT(ui.message, HasSubstr("An earlier update was interrupted and could not be completed"));
    EXPECT_EQ(InstalledTree(), mixed);
    EXPECT_FALSE(StandInRan());
    EXPECT_EQ(UpdateValue(), Dword(1));

    // With the download whole again the next start completes it offline.
    std::ofstream(large, std::ios::binary | std::ios::trunc) << release.at("zz-large.bin");
    ui = RecordingUi();
    EXPECT_EQ(Run({"a"}), 0);
    EXPECT_EQ(InstalledTree(), release);
    std::optional<Started> started = WaitForStart();
    ASSERT_TRUE(started);
    EXPECT_EQ(started->version, "v2");
    EXPECT_EQ(UpdateValue(), Dword(0));
    EXPECT_FALSE(fs::exists(installation / "Software Updates" / "Install.pending"));
    EXPECT_FALSE(fs::exists(installation / "Software Updates" / "Installation Manifest.xml"));
    EXPECT_FALSE(fs::exists(large));
    EXPECT_THAT(FilesBelow(installation / "Software Updates" / "Download"), ::testing::IsEmpty());
}

// The note of an install counts only where it agrees with the verified
// manifest kept beside it: its version is that manifest's hash and every file
// and hash it names is one the manifest lists. Any other note is damaged, even
// with every download at hand: the server's release is installed over the
// mixed files or, without the server, nothing starts and the window says so.
// The note's own start-up arguments never reach the program, and the repair
// removes what the interrupted run downloaded.
TEST_F(LauncherTest, DamagedInstallNoteIsRepairedFromTheServerOrNothingStarts) {
    const Files mixed = {{"KVLink.bin", StandIn("v2")}, {"data.txt", "old data"}};
    const std::string manifest = testkit::ManifestFor(kNewRelease);
    const std::string version = "version " + testkit::Sha512HexOf(manifest) + "\n";
    const std::string noteArguments = "arguments 2d6e6f7465\n"; // "-note"
    auto fileLine = [](const std::string& path, const std::string& content) {
        return "file " + testkit::Sha512HexOf(content) + " " + path + "\n";
    };
    std::string everyFile;
    for (const auto& [path, content] : kNewRelease)
        everyFile += fileLine(path, content);
    struct Case {
        const char* name;
        std::string note; // after the first line
        bool manifestKept;
    };
    const Case cases[] = {
        {"no file lines", version + noteArguments + "end\n", true},
        {"another release's version",
         "version " + testkit::Sha512HexOf(testkit::ManifestFor(kOldRelease)) + "\n" + noteArguments +
             everyFile + "end\n",
         true},
        {"a file the manifest does not list",
         version + noteArguments + everyFile + fileLine("other.bin", "x") + "end\n", true},
        {"a hash the manifest does not give",
         version + noteArguments + fileLine("data.txt", "forged") + "end\n", true},
        {"no manifest kept", version + noteArguments + everyFile + "end\n", false},
    };
    Publish(kNewRelease, "-server");
    const std::string versionRecord = "/KVUpdate/KVLnk2/Installation.xml.bz2";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(installation);
        Install(mixed);
        SetInstalledVersion(kOldRelease);
        const fs::path updates = installation / "Software Updates";
        std::ofstream(updates / "Install.pending") << "KVLink install 1\n" << c.note;
        if (c.manifestKept)
            std::ofstream(updates / "Installation Manifest.xml") << manifest;
        // A trusted note would complete the install from these without the server.
        for (const auto& [path, content] : kNewRelease) {
            fs::create_directories((updates / "Download" / path).parent_path());
            std::ofstream(updates / "Download" / path, std::ios::binary) << content;
        }
        fs::create_directories(updates / "Download" / "old");
        std::ofstream(updates / "Download" / "old" / "large.bin") << "what the interrupted run fetched";
        SetUpdateValue(Dword(1));

        server.SetFault(versionRecord, testkit::FixtureHttpServer::Fault::NotFound);
        ui = RecordingUi();
        EXPECT_EQ(Run({"a"}), 0);
        EXPECT_EQ(ui.states.back(), "Error");
        EXPECT_THAT(ui.message, HasSubstr("An earlier update was interrupted and could not be completed"));
        EXPECT_EQ(InstalledTree(), mixed);
        EXPECT_FALSE(StandInRan());
        EXPECT_EQ(UpdateValue(), Dword(1));

        server.SetFault(versionRecord, testkit::FixtureHttpServer::Fault::None);
        ui = RecordingUi();
        EXPECT_EQ(Run({"a"}), 0);
        EXPECT_EQ(InstalledTree(), kNewRelease);
        std::optional<Started> started = WaitForStart();
        ASSERT_TRUE(started);
        EXPECT_EQ(started->version, "v2");
        EXPECT_THAT(started->arguments, ElementsAre("-server", "a"));
        EXPECT_EQ(UpdateValue(), Dword(0));
        EXPECT_FALSE(fs::exists(updates / "Install.pending"));
        EXPECT_FALSE(fs::exists(updates / "Installation Manifest.xml"));
        EXPECT_THAT(FilesBelow(updates / "Download"), ::testing::IsEmpty());
    }
}

// A temporary left under a file's copy name, even a link to a file elsewhere,
// is removed, never written through.
TEST_F(LauncherTest, PlantedTemporaryLinkIsRemovedNotFollowed) {
    Install(kOldRelease);
    const fs::path victim = root / "victim";
    { std::ofstream(victim) << "keep"; }
    fs::create_symlink(victim, installation / ".data.txt.part");
    Publish(kNewRelease);
    SetUpdateValue(Dword(1));

    EXPECT_EQ(Run({}), 0);

    ASSERT_TRUE(WaitForStart());
    EXPECT_EQ(InstalledTree(), kNewRelease);
    EXPECT_FALSE(fs::exists(fs::symlink_status(installation / ".data.txt.part")));
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
}

// The window appears once the update has taken a second, measured on the
// injected monotonic clock; here the version record never arrives until the
// server goes away, which fails the update.
TEST_F(LauncherTest, WindowAppearsAfterOneSecondOfWork) {
    Install(kOldRelease);
    Publish(kNewRelease);
    server.SetFault("/KVUpdate/KVLnk2/Installation.xml.bz2", testkit::FixtureHttpServer::Fault::Stall);
    SetUpdateValue(Dword(1));
    int ticks = 0;
    bool shownBeforeError = false;
    ui.onTick = [&] {
        ++ticks;
        if (ticks <= 3) {
            EXPECT_FALSE(ui.shown);
            clock.Advance(400); // 1200 ms by the third tick, shown after it
        } else if (ticks == 5) {
            shownBeforeError = ui.shown;
            server.Stop();
        }
    };

    EXPECT_EQ(Run({}), 0);

    EXPECT_TRUE(shownBeforeError);
    EXPECT_EQ(ui.states.back(), "Error");
    EXPECT_EQ(UpdateValue(), Dword(1));
}

TEST_F(LauncherTest, MissingProgramShowsTheCommandLineAndEndsNormally) {
    Publish(kOldRelease, "-x");
    SetInstalledVersion(kOldRelease);
    SetUpdateValue(Dword(1));

    EXPECT_EQ(Run({"a", "b c"}), 0);

    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0], "Couldn't run the program.\n\nCommand Line:\nKVLink.bin -x a \"b c\"");
    EXPECT_EQ(UpdateValue(), Dword(0)) << "cleared before the start was tried";

    ui.boxes.clear();
    EXPECT_EQ(Run({}), 0);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0], "Couldn't run the program.\n\nCommand Line:\nKVLink.bin");
}

// An update that cannot even be set up ends like one that failed before
// replacing anything, with the reason on standard error.
TEST_F(LauncherTest, UpdateThatCannotBeSetUpStartsTheProgramAsItIs) {
    Install(kOldRelease);
    SetUpdateValue(Dword(1));
    publicKey = "abc";

    EXPECT_EQ(Run({}), 0);

    EXPECT_THAT(errors.str(), HasSubstr("hexKeyString: Length must be a multiple of two."));
    EXPECT_TRUE(WaitForStart());
    EXPECT_EQ(UpdateValue(), Dword(1));
}

// A build without a signing key installs nothing, but a pending request must not keep the program from
// starting.
TEST_F(LauncherTest, WithoutSigningKeyThePendingUpdateIsLeftAndTheProgramStarts) {
    Install(kOldRelease);
    SetUpdateValue(Dword(1));
    publicKey = "";

    EXPECT_EQ(Run({"a"}), 0);

    EXPECT_THAT(errors.str(), HasSubstr("No update signing key is configured"));
    EXPECT_TRUE(WaitForStart());
    EXPECT_EQ(InstalledTree(), kOldRelease);
    EXPECT_EQ(UpdateValue(), Dword(1));
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(LauncherTest, FolderProblemsEndWithTheirExitCodes) {
    Install(kOldRelease);
    launcherFolder = []() -> fs::path { throw std::runtime_error("no /proc"); };
    EXPECT_EQ(Run({}), launcher::kExitNoLauncherFolder);
    EXPECT_EQ(errors.str(), "no /proc\n");

    errors.str("");
    launcherFolder = [this] { return installation / "gone"; };
    EXPECT_EQ(Run({}), launcher::kExitBadPatchDirectory);
    EXPECT_EQ(errors.str(), "Bad patch directory.\n");
    EXPECT_FALSE(StandInRan());
}

// The built program's way to its update module. Without the module beside the launcher a pending
// update cannot run: it fails before anything was replaced, so the request stays and the program
// starts as it is, the reason goes to the error stream, and so does a start failure that cannot be
// shown in a box.
TEST_F(LauncherTest, MissingUpdateModuleLeavesTheUpdatePendingAndStartsTheProgramAsItIs) {
    Install(kOldRelease);
    SetUpdateValue(Dword(1));
    launcher::UpdateModule module([this] { return installation; }, "KVLink", errors);
    launcher::Launcher launcher({
        .registry = *registry,
        .launcherFolder = launcherFolder,
        .starter = starter,
        .ui = module,
        .updater = module,
        .errors = errors,
    });
    const char* argv[] = {"KVLink"};
    EXPECT_EQ(launcher.LauncherMain(1, argv), 0);
    EXPECT_THAT(errors.str(), HasSubstr("Cannot load libKVLinkUpdate.so"));
    std::optional<Started> started = WaitForStart();
    ASSERT_TRUE(started);
    EXPECT_EQ(started->version, "v1");
    EXPECT_EQ(UpdateValue(), Dword(1));

    errors.str("");
    module.ShowError("Couldn't run the program.");
    EXPECT_EQ(errors.str(), "Couldn't run the program.\n");
}

} // namespace
} // namespace launcher_test
