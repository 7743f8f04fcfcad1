// End to end: the main window over the real libKVLib.so (the test's band host,
// copied into an installation folder as KVLink.bin) finds a newer release on
// the fixture server, offers it with its change log, downloads it on Yes,
// marks it and restarts through the real KVLink launcher, which installs it
// and starts the new KVLink.bin (a stand-in that records its start).

#include "launcher/Launcher.h"
#include "testkit/launcher/LauncherFixture.h"

#include <gmock/gmock.h>

#include <QElapsedTimer>
#include <QProcess>

#include <fstream>
#include <iterator>

namespace launcher_test {
namespace {

namespace fs = std::filesystem;
using testkit::Files;
using testkit::LauncherFixture;
using testkit::ManifestFor;
using testkit::Started;

using ::testing::IsEmpty;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class BandEndToEnd : public LauncherFixture {
protected:
    // Reads the host's report lines until want (bounded: the check runs in real time).
    bool WaitForLine(QProcess& host, const QString& want, QStringList& seen) {
        QElapsedTimer elapsed;
        elapsed.start();
        while (elapsed.elapsed() < 60000) {
            while (host.canReadLine()) {
                const QString line = QString::fromUtf8(host.readLine()).trimmed();
                seen << line;
                if (line == want)
                    return true;
            }
            if (host.state() == QProcess::NotRunning)
                return false;
            host.waitForReadyRead(1000);
        }
        return false;
    }
};

TEST_F(BandEndToEnd, NewerReleaseIsOfferedDownloadedAndInstalledThroughTheLauncher) {
    const char* out = std::getenv("KVLINK_OUT_DIR");
    ASSERT_NE(out, nullptr);
    for (const char* name : {"KVLink", "libKVLinkUpdate.so", "libKVLib.so"})
        fs::copy_file(fs::path(out) / name, installation / name);
    const Files oldRelease = {{"KVLink.bin", ReadFile(BAND_HOST_PATH)}, {"data.txt", "old"}};
    const Files newRelease = {{"KVLink.bin", StandIn("v2")}, {"data.txt", "new"}, {"lights/a.txt", "a"}};
    Install(oldRelease);
    SetInstalledVersion(oldRelease);
    Publish(newRelease);                                      // where the launcher installs from
    testkit::UpdateTreeBuilder checkTree("/KVUpdate/KVLnk3"); // where the main program checks
    checkTree.SetManifest(ManifestFor(newRelease));
    checkTree.SetChangeLog("Version 2\nSecond line\n");
    for (const auto& [path, content] : newRelease)
        checkTree.AddDownload(path, content);
    checkTree.PublishTo(server, &SigningKey());
    bool created = false;
    ASSERT_TRUE(registry->CreateKey(platform::kSettingsKey, created));
    ASSERT_TRUE(registry->SetValue(platform::kSettingsKey, "NoAutopatch", Dword(0)));

    const fs::path runtime = root / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(configHome.string()));
    environment.insert("XDG_DATA_HOME", QString::fromStdString((root / "data").string()));
    environment.insert("KVLINK_UPDATE_HOST", QString::fromStdString(server.BaseUrl()));
    environment.insert("KVLINK_UPDATE_PUBLIC_KEY", QString::fromStdString(SigningKey().PublicKeyHex()));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
    // The launcher inherits the main program's standard error: a file, which
    // outlives the main program as a terminal does (a pipe closed behind it would end the launcher).
    host.setStandardErrorFile(QString::fromStdString((root / "stderr.txt").string()));
    host.setProcessEnvironment(environment);
    host.setWorkingDirectory(QString::fromStdString(root.string()));
    host.start(QString::fromStdString((installation / "KVLink.bin").string()), {});
    ASSERT_TRUE(host.waitForStarted(10000));

    QStringList seen;
    ASSERT_TRUE(WaitForLine(host, "state 1", seen)) << seen.join(" | ").toStdString();
    ASSERT_TRUE(WaitForLine(host, "log Version 2", seen)) << seen.join(" | ").toStdString();
    EXPECT_FALSE(UpdateValue());
    host.write("yes\n");
    ASSERT_TRUE(WaitForLine(host, "state 5", seen)) << seen.join(" | ").toStdString();
    EXPECT_EQ(UpdateValue(), Dword(1));
    EXPECT_FALSE(StandInRan());

    host.write("restart\n");
    ASSERT_TRUE(host.waitForFinished(30000));
    ASSERT_TRUE(WaitForLine(
        host, QString::fromStdString("start " + (installation / "KVLink").string() + " 0 ok"), seen))
        << seen.join(" | ").toStdString();
    EXPECT_EQ(host.exitCode(), 0);

    std::optional<Started> started = WaitForStart();
    ASSERT_TRUE(started);
    EXPECT_EQ(started->version, "v2");
    EXPECT_EQ(started->folder, installation);
    EXPECT_THAT(started->arguments, IsEmpty());
    Files installed = InstalledTree();
    for (const char* name : {"KVLink", "libKVLinkUpdate.so", "libKVLib.so"})
        installed.erase(name);
    EXPECT_EQ(installed, newRelease);
    EXPECT_EQ(UpdateValue(), Dword(0));
}

} // namespace
} // namespace launcher_test
