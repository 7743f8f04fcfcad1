// The built KVLink, copied into an installation folder beside a stand-in main
// program, run on the offscreen platform against the fixture server.

#include "testkit/launcher/LauncherFixture.h"

#include <gmock/gmock.h>

#include <QProcess>

#include <csignal>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace launcher_test {
namespace {

namespace fs = std::filesystem;
using testkit::Files;
using testkit::LauncherFixture;
using testkit::Started;

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class KVLinkProgramTest : public LauncherFixture {
protected:
    // The built launcher and its update module, side by side in the installation.
    void CopyLauncher() {
        const char* out = std::getenv("KVLINK_OUT_DIR");
        ASSERT_NE(out, nullptr);
        for (const char* name : {"KVLink", "libKVLinkUpdate.so"})
            fs::copy_file(fs::path(out) / name, installation / name);
    }

    // Copies the built launcher into the installation, runs it with these
    // arguments from another folder and expects a normal exit with code 0.
    void RunKVLink(const QStringList& arguments, const QStringList& variables = {}) {
        CopyLauncher();
        QProcess launcher;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(configHome.string()));
        environment.insert("KVLINK_UPDATE_HOST", QString::fromStdString(server.BaseUrl()));
        environment.insert("KVLINK_UPDATE_PUBLIC_KEY", QString::fromStdString(SigningKey().PublicKeyHex()));
        for (const QString& variable : variables)
            environment.insert(variable.section('=', 0, 0), variable.section('=', 1));
        launcher.setProcessEnvironment(environment);
        launcher.setWorkingDirectory(QString::fromStdString(root.string())); // not its own folder
        launcher.start(QString::fromStdString((installation / "KVLink").string()), arguments);
        ASSERT_TRUE(launcher.waitForFinished(60000));
        EXPECT_EQ(launcher.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(launcher.exitCode(), 0) << launcher.readAllStandardError().toStdString();
    }
};

TEST_F(KVLinkProgramTest, InstallsThePendingUpdateAndStartsTheMainProgram) {
    const Files oldRelease = {{"KVLink.bin", StandIn("v1")}, {"data.txt", "old"}};
    const Files newRelease = {{"KVLink.bin", StandIn("v2")}, {"data.txt", "new"}, {"lights/a.txt", "a"}};
    Install(oldRelease);
    Publish(newRelease, "-x");
    SetUpdateValue(Dword(1));

    RunKVLink({"a", "b c"});

    std::optional<Started> started = WaitForStart();
    ASSERT_TRUE(started);
    EXPECT_EQ(started->version, "v2");
    EXPECT_EQ(started->folder, installation);
    EXPECT_THAT(started->arguments, ElementsAre("-x", "a", "b c"));
    Files installed = InstalledTree();
    installed.erase("KVLink");
    installed.erase("libKVLinkUpdate.so");
    EXPECT_EQ(installed, newRelease);
    EXPECT_EQ(UpdateValue(), Dword(0));
}

// The window toolkit has options of its own; the launcher must not let it take
// any of the arguments meant for the main program.
TEST_F(KVLinkProgramTest, ArgumentsThatLookLikeWindowOptionsReachTheMainProgram) {
    const Files oldRelease = {{"KVLink.bin", StandIn("v1")}};
    const Files newRelease = {{"KVLink.bin", StandIn("v2")}};
    Install(oldRelease);
    Publish(newRelease);
    SetUpdateValue(Dword(1));

    RunKVLink({"-reverse", "-style", "fusion", "doc.kvl", "-platform", "xcb"});

    std::optional<Started> started = WaitForStart();
    ASSERT_TRUE(started);
    EXPECT_EQ(started->version, "v2");
    EXPECT_THAT(started->arguments,
                ElementsAre("-reverse", "-style", "fusion", "doc.kvl", "-platform", "xcb"));
}

// With nothing pending the launcher goes straight on to the main program: neither the window toolkit
// nor the HTTP stack, nor the update module that holds them, is loaded on the way.
TEST_F(KVLinkProgramTest, WithNothingPendingLoadsNeitherTheToolkitNorTheHttpStack) {
    Install({{"KVLink.bin", StandIn("v1")}});
    const fs::path log = root / "loaded";
    RunKVLink({"doc.kvl"}, {"LD_DEBUG=files", QString::fromStdString("LD_DEBUG_OUTPUT=" + log.string())});
    std::optional<Started> started = WaitForStart();
    ASSERT_TRUE(started);
    EXPECT_THAT(started->arguments, ElementsAre("doc.kvl"));

    std::string loaded; // the dynamic linker's log of every process, one file each
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.path().filename().string().rfind("loaded.", 0) == 0) {
            std::ifstream file(entry.path());
            loaded.append(std::istreambuf_iterator<char>(file), {});
        }
    ASSERT_THAT(loaded, HasSubstr("libc.so")); // the log is there
    EXPECT_THAT(loaded, Not(HasSubstr("libQt6")));
    EXPECT_THAT(loaded, Not(HasSubstr("libcurl")));
    EXPECT_THAT(loaded, Not(HasSubstr("libKVLinkUpdate")));
}

// The launcher ignores broken pipes for itself only: the main program it starts
// gets the usual default, as when it is started on its own.
TEST_F(KVLinkProgramTest, TheMainProgramStartsWithBrokenPipesHandledAsUsual) {
    // The stand-in records its ignored-signal mask before its usual record.
    const std::string standIn =
        "#!/bin/sh\n"
        "sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status > \"$(dirname \"$0\")/ignored\"\n" +
        StandIn("v1").substr(std::string("#!/bin/sh\n").size());
    Install({{"KVLink.bin", standIn}});

    RunKVLink({});

    ASSERT_TRUE(WaitForStart());
    std::ifstream in(installation / "ignored");
    std::string mask;
    ASSERT_TRUE(std::getline(in, mask));
    const uint64_t ignored = std::stoull(mask, nullptr, 16);
    EXPECT_EQ(ignored & (uint64_t{1} << (SIGPIPE - 1)), 0u) << "SigIgn " << mask;
}

// The launcher inherits the main program's standard error; when that pipe has no reader any more, the
// launcher's complaint there must fail quietly instead of killing it.
TEST_F(KVLinkProgramTest, ClosedStandardErrorDoesNotKillTheLauncher) {
    CopyLauncher();
    Install({{"KVLink.bin", StandIn("v1")}});
    SetUpdateValue(Dword(1));
    const std::string program = (installation / "KVLink").string();
    const std::string config = "XDG_CONFIG_HOME=" + configHome.string();

    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    close(pipeEnds[0]); // nobody reads
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGPIPE, SIG_DFL);
        dup2(pipeEnds[1], STDERR_FILENO);
        // No key and no server: the update cannot be set up, and the launcher says so on standard error.
        char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
        char* const envp[] = {const_cast<char*>(config.c_str()),
                              const_cast<char*>("QT_QPA_PLATFORM=offscreen"), nullptr};
        execve(program.c_str(), argv, envp);
        _exit(127);
    }
    close(pipeEnds[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(UpdateValue(), Dword(1)); // nothing installed
}

} // namespace
} // namespace launcher_test
