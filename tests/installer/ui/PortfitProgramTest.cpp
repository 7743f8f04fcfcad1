// The built Portfit in an installation folder of its own, beside a copy of
// the library, with a stand-in package installer in its "Drivers" folder.

#include "StandIn.h"
#include "testkit/files/TempFolder.h"
#include "testkit/qt/QtTestApp.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class PortfitProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::EnsureQApplication();
        const fs::path out = std::getenv("KVLINK_OUT_DIR");
        fs::create_directory(installation);
        fs::copy_file(out / "Portfit", installation / "Portfit");
        fs::copy_file(out / "libKVLib.so", installation / "libKVLib.so");
        portfit.setProgram(QString::fromStdString((installation / "Portfit").string()));
        portfit.setReadChannel(QProcess::StandardError);
    }
    void TearDown() override {
        if (portfit.state() != QProcess::NotRunning) {
            portfit.kill();
            portfit.waitForFinished();
        }
    }

    // Waits (bounded) until Portfit has written the text to standard error.
    bool WaitForError(const std::string& text) {
        return testkit::WaitUntil([&] {
            portfit.waitForReadyRead(10);
            errors += portfit.readAllStandardError().toStdString();
            return errors.find(text) != std::string::npos;
        });
    }

    testkit::TempFolder folder{"kvportfit"};
    const fs::path installation = folder.FsPath() / "install";
    QProcess portfit;
    std::string errors;
};

TEST_F(PortfitProgramTest, StartsTheInstallerWaitsForItAndEnds) {
    portfit_test::StandIn standIn(installation / "Drivers/install-adapter-access", folder.FsPath());
    portfit.start();
    ASSERT_TRUE(portfit.waitForStarted());
    const std::optional<pid_t> pid = standIn.WaitForRun();
    ASSERT_TRUE(pid) << "the installer never ran";
    EXPECT_FALSE(portfit.waitForFinished(0)) << "Portfit did not wait for the installer";

    ASSERT_TRUE(standIn.Release());
    ASSERT_TRUE(portfit.waitForFinished(60000));
    EXPECT_EQ(portfit.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(portfit.exitCode(), 0) << portfit.readAllStandardError().toStdString();
    EXPECT_TRUE(testkit::IsGone(*pid));
}

// Our installer has no window: when it fails (no pkexec, a cancelled password
// dialog, a failing udevadm), Portfit tells how, with the last line the
// installer wrote, and does not end as if all went well.
TEST_F(PortfitProgramTest, AFailingInstallerIsReportedWithItsStatusAndLastErrorLine) {
    const fs::path script = installation / "Drivers/install-adapter-access";
    fs::create_directories(script.parent_path());
    std::ofstream(script)
        << "#!/bin/sh\necho 'first complaint' >&2\n"
           "echo 'Error executing command as another user: Request dismissed' >&2\nexit 126\n";
    fs::permissions(script, fs::perms::owner_all);

    portfit.start();
    ASSERT_TRUE(portfit.waitForStarted());
    EXPECT_TRUE(WaitForError("Portfit: The KVLink drivers were not installed: the installer ended with exit "
                             "status 126.\nError executing command as another user: Request dismissed\n"))
        << errors;
    EXPECT_FALSE(portfit.waitForFinished(0)) << "no box waited for the user";
    portfit.kill();
    portfit.waitForFinished();
}

// The failure box waits for the user; the test reads its text from standard
// error, sees Portfit still there, and ends it.
TEST_F(PortfitProgramTest, AMissingInstallerOrLibraryShowsTheFailureBox) {
    const std::string missingInstaller =
        "Portfit: Could not start program.\nNo such file or directory\nPath: \"" +
        (installation / "Drivers/install-adapter-access").string() + "\"\n";
    const std::string missingLibrary =
        "Portfit: File not found: " + (installation / "libKVLib.so").string() + "\n";
    for (const std::string& expected : {missingInstaller, missingLibrary}) {
        SCOPED_TRACE(expected);
        if (expected == missingLibrary)
            fs::remove(installation / "libKVLib.so");
        errors.clear();
        portfit.start();
        ASSERT_TRUE(portfit.waitForStarted());
        EXPECT_TRUE(WaitForError(expected)) << errors;
        EXPECT_FALSE(portfit.waitForFinished(0)) << "no box waited for the user";
        portfit.kill();
        portfit.waitForFinished();
    }
}

} // namespace
