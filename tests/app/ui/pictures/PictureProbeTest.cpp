/*
 * Checks that the probe finds faults in the live widgets of the running application. Look takes no
 * arguments: it gathers the visible top-level windows and the debug window's text itself, so each
 * test prepares real widgets and compares the answer before and after showing or hiding them.
 */
#include "testkit/screenshot/PictureProbe.h"

#include "app/ui/main/DebugForm.h"
#include "testkit/qt/QtTestApp.h"

#include <QMessageBox>
#include <QWidget>

#include <gtest/gtest.h>

using testkit::PictureProbe;

namespace {

class PictureProbeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testkit::EnsureQApplication(); }
    void SetUp() override {
        // The owner stays visible throughout, so its title must be one that does not count as a
        // fault.
        owner.setWindowTitle(QStringLiteral("KVLink"));
        owner.show();
    }

    QWidget owner;
};

TEST_F(PictureProbeTest, ReadsTheLinesTheDebugWindowShows) {
    // Although owner is its parent, the form is a local and is destroyed first, which removes it
    // from the parent's children in time.
    app::DebugForm debug(&owner);
    debug.WriteLine(QStringLiteral("Starting..."));
    EXPECT_TRUE(PictureProbe::Look().isEmpty());
    debug.WriteLine(
        QStringLiteral("There is no editor for the class KVLink.KVLightControl; the start page stays."));
    EXPECT_EQ(PictureProbe::Look(), QStringList(QStringLiteral(
                                        "debug line: There is no editor for the class KVLink.KVLightControl; "
                                        "the start page stays.")));
    // The failing line is still in the log, but a hidden window is not looked at.
    debug.hide();
    EXPECT_TRUE(PictureProbe::Look().isEmpty());
}

TEST_F(PictureProbeTest, FindsAShownMessageBoxAndAWindowTitledError) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("KVLink"), QStringLiteral("Unable to connect."),
                    QMessageBox::Ok, &owner);
    // Without a parent this widget is a top-level window of its own once shown.
    QWidget error;
    error.setWindowTitle(QStringLiteral("Error"));
    EXPECT_TRUE(PictureProbe::Look().isEmpty()) << "hidden windows are not in the picture";
    box.show();
    error.show();
    // Both faults are looked up by content, so the order in which the windows are found does not
    // matter.
    const QStringList faults = PictureProbe::Look();
    EXPECT_TRUE(faults.contains(QStringLiteral("message box \"KVLink\": Unable to connect.")))
        << faults.join('\n').toStdString();
    EXPECT_TRUE(faults.contains(QStringLiteral("window titled \"Error\"")))
        << faults.join('\n').toStdString();
}

} // namespace
