// Portfit's window on the offscreen platform, over the real library and a
// stand-in package installer.

#include "installer/ui/MainForm.h"
#include "StandIn.h"
#include "installer/KVLibOsQueries.h"
#include "installer/ProcessLayer.h"
#include "testkit/files/TempFolder.h"
#include "testkit/qt/QtTestApp.h"
#include "testkit/qt/TextFit.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace installer {
namespace {

TEST(MainForm, ClosingItWhileTheInstallerRunsLeavesTheInstallerRunningAndEndsPortfit) {
    testkit::EnsureQApplication();
    testkit::TempFolder folder("kvportfit");
    portfit_test::StandIn standIn(folder.FsPath() / "Drivers/install-adapter-access", folder.FsPath());
    KVLibOsQueries os(std::getenv("KVLINK_OUT_DIR"));
    ProcessLayer processes;
    MainForm form(os, processes, folder.Path());
    std::optional<int> unloaded;
    QObject::connect(&form, &MainForm::Unloaded, [&](int exitCode) { unloaded = exitCode; });

    EXPECT_EQ(form.windowTitle(), "Install KVLink Drivers");
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(form.windowType(), Qt::Tool); // kept out of the task bar
    EXPECT_EQ(form.size(), QSize(370, 81));

    form.Load();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.DriverNotify()->text(), "Installing the KVLink drivers, please wait...");
    const QStringList cut = testkit::CutTexts(form);
    EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
    EXPECT_EQ(form.geometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());
    EXPECT_TRUE(form.Timer().isActive());
    EXPECT_EQ(form.Timer().interval(), 500);
    const std::optional<pid_t> pid = standIn.WaitForRun();
    ASSERT_TRUE(pid);

    form.close();
    // Nothing is known to be installed yet: the main window must not take this
    // for a success and ask for a restart.
    EXPECT_EQ(unloaded, DriverInstaller::kExitAbandoned);
    EXPECT_NE(DriverInstaller::kExitAbandoned, 0);
    EXPECT_FALSE(form.Timer().isActive());
    EXPECT_FALSE(form.Installer().HasProcess());
    EXPECT_FALSE(testkit::IsGone(*pid)) << "closing the window ended the installer";

    // Let go of, it is still reaped when it ends: no zombie while the program runs.
    ASSERT_TRUE(standIn.Release());
    EXPECT_TRUE(testkit::WaitUntil([&] { return testkit::IsGone(*pid); }));
}

} // namespace
} // namespace installer
