// The update-check exports of the real libKVLib.so, in a host program that
// lies in the installation folder as the main program does.

#include "testkit/update/UpdateFixture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

extern char** environ;

namespace patcher_test {
namespace {

namespace fs = std::filesystem;
using testkit::Files;
using testkit::kNewRelease;
using testkit::kOldRelease;
using testkit::ManifestFor;
using testkit::UpdateFixture;

using namespace Mirava::Patcher;

// The host program, copied into the installation and talked to line by line.
class Host {
public:
    // Connects the child's standard input and output to two pipes and passes the server and key
    // through its environment. The program is copied into the folder first because the library is
    // to find the installation from where the program lies.
    Host(const fs::path& folder, const std::string& updateHost, const std::string& key) {
        fs::path program = folder / "uc_host";
        fs::copy_file(UC_HOST_PATH, program, fs::copy_options::overwrite_existing);
        // With O_CLOEXEC the child keeps just the dup2 copies at 0 and 1. If it inherited the
        // write end of its own input, closing in_ would never give it an end of file.
        int toHost[2], fromHost[2];
        EXPECT_EQ(::pipe2(toHost, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(fromHost, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toHost[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromHost[1], 1);
        // The two settings stand before the inherited variables, so a lookup from the front, as
        // getenv does in glibc, meets them first even when the caller's environment has the same
        // names.
        std::vector<std::string> environment = {"KVLINK_UPDATE_HOST=" + updateHost,
                                                "KVLINK_UPDATE_PUBLIC_KEY=" + key};
        for (char** variable = environ; *variable != nullptr; ++variable)
            environment.emplace_back(*variable);
        // The pointers are taken after the last string is added, because a growing vector moves
        // its strings and would leave earlier pointers dangling.
        std::vector<char*> envp;
        for (auto& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        std::string path = program.string();
        char* argv[] = {path.data(), nullptr};
        EXPECT_EQ(::posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, envp.data()), 0);
        // After the spawn the parent gives up the child's two ends. While it held the write end of
        // the answers, fgets could not see that the host had ended.
        posix_spawn_file_actions_destroy(&actions);
        ::close(toHost[0]);
        ::close(fromHost[1]);
        in_ = ::fdopen(toHost[1], "w");
        out_ = ::fdopen(fromHost[0], "r");
    }
    // The order matters: closing in_ ends the host's read loop, waitpid then returns, and out_
    // stays open until the host is gone so that a late answer still has a reader.
    ~Host() {
        std::fclose(in_); // the host ends at the end of its input, releasing its check
        int status = 0;
        ::waitpid(pid_, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        std::fclose(out_);
    }

    // Sends one command and blocks for its one answer line. Without the flush the command would
    // sit in the stdio buffer while both processes wait. An answer longer than the buffer would
    // leave its rest for the next command.
    std::string operator()(const std::string& command) {
        std::fprintf(in_, "%s\n", command.c_str());
        std::fflush(in_);
        char line[4096] = {};
        if (std::fgets(line, sizeof line, out_) == nullptr)
            return "(host ended)";
        std::string answer(line);
        if (!answer.empty() && answer.back() == '\n')
            answer.pop_back();
        return answer;
    }

private:
    pid_t pid_ = -1;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
};

class UpdateCheckExports : public UpdateFixture {
public:
    void SetUp() override {
        UpdateFixture::SetUp();
        Install(kOldRelease);
        SetInstalledVersion(ManifestFor(kOldRelease, "KVLink", {}));
        // The hex escape ends at the r, which is no hex digit, so the text holds the byte fc. The
        // log command must give it back as the unit 00fc.
        tree.SetChangeLog("Neue Lichter f\xfcr alle\nFixes.");
        PublishRelease(kNewRelease);
        tree.SetChangeLog("Neue Lichter f\xfcr alle\nFixes.");
        tree.PublishTo(server, &key);
    }
    // The Host is built directly in the caller's variable, so there is no copy whose destructor
    // would close the same streams twice.
    Host Start(const std::string& publicKey = "") {
        return Host(root, server.BaseUrl(), publicKey.empty() ? key.PublicKeyHex() : publicKey);
    }
    // The host program is not part of a release and would spoil a comparison with one.
    Files ProgramFiles() const {
        Files files = InstalledTree();
        files.erase("uc_host");
        return files;
    }
};

TEST_F(UpdateCheckExports, OffersDownloadsAndLeavesTheInstallationAlone) {
    Host host = Start();
    // This must come before the first state command, which starts the check and with it loads
    // libcurl.
    EXPECT_EQ(host("http"), "http 0"); // loading the library leaves the HTTP stack out
    EXPECT_EQ(host("log"), "log ");    // no check yet
    EXPECT_EQ(host("state"), "state 0");
    EXPECT_EQ(host("download"), "ok"); // before the offer: nothing happens
    EXPECT_EQ(host("wait 0"), "state 2");
    EXPECT_EQ(host("http"), "http 1"); // loaded by the first check
    EXPECT_EQ(host("log"), "log Neue Lichter f\\u00fcr alle\\nFixes.");
    EXPECT_EQ(RequestedPaths().size(), 3u); // nothing downloaded before the user agrees

    EXPECT_EQ(host("download"), "ok");
    EXPECT_EQ(host("download"), "ok"); // a second request continues nothing more
    EXPECT_EQ(host("wait 2"), "state 3");
    EXPECT_EQ(ProgramFiles(), kOldRelease);
    EXPECT_EQ(RecordedHash(), testkit::Sha512HexOf(ManifestFor(kOldRelease, "KVLink", {})));
    std::ifstream download(root / "Software Updates/Download/KVLink.bin");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(download), {}), "new program");

    size_t requests = RequestedPaths().size();
    EXPECT_EQ(host("state"), "state 3"); // remembered: no new check
    EXPECT_EQ(RequestedPaths().size(), requests);

    EXPECT_EQ(host("reset"), "ok");
    EXPECT_EQ(host("wait 0"), "state 2"); // a new check, which finds the download already there
    // The second check costs three requests like the first, and none for the file that was already
    // downloaded.
    EXPECT_EQ(RequestedPaths().size(), requests + 3);
}

TEST_F(UpdateCheckExports, ReportsFailureUntilReset) {
    const std::string record = "/KVUpdate/KVLnk3/Installation.xml.bz2";
    server.SetFault(record, testkit::FixtureHttpServer::Fault::NotFound);
    Host host = Start();
    EXPECT_EQ(host("wait 0"), "state -1");
    // The failure is remembered: asking again makes no new request, so the count below stays at 1.
    EXPECT_EQ(host("state"), "state -1");
    EXPECT_EQ(RequestedPaths().size(), 1u);

    server.SetFault(record, testkit::FixtureHttpServer::Fault::None);
    EXPECT_EQ(host("reset"), "ok");
    EXPECT_EQ(host("begin"), "ok");
    EXPECT_EQ(host("wait 0"), "state 2");
}

TEST_F(UpdateCheckExports, ACheckThatCannotBeSetUpReportsFailure) {
    Host host = Start("0"); // a key the patcher refuses
    // The first answer is already -1, without waiting, and the server has seen no request.
    EXPECT_EQ(host("state"), "state -1");
    EXPECT_EQ(host("log"), "log ");
    EXPECT_TRUE(RequestedPaths().empty());
}

TEST_F(UpdateCheckExports, UpToDate) {
    // The installed version now equals the published one, so the check ends after the record and
    // asks for nothing more.
    SetInstalledVersion(ManifestFor(kNewRelease, "KVLink", {}));
    Host host = Start();
    EXPECT_EQ(host("wait 0"), "state 1");
    EXPECT_EQ(RequestedPaths(), std::vector<std::string>{"Installation.xml.bz2"});
}

} // namespace
} // namespace patcher_test
