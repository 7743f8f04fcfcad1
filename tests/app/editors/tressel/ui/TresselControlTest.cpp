// The Tressel editor's widgets over the link fake in virtual time: what the
// two program frames show, and the controller configuration dialog.

#include "app/editors/tressel/ui/TresselControl.h"
#include "app/core/base/uiseam/MenuList.h"
#include "app/core/host/KVInterfaceChanger.h"
#include "app/editors/tressel/TresselDocument.h"
#include "app/editors/tressel/ui/TresselControllerConfiguration.h"
#include "app/ui/TitleFit.h"
#include "testkit/qt/EventWait.h"
#include "testkit/qt/QtTestApp.h"
#include "testkit/tressel/TresselFixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace app;
using testkit::tressel::Document;
using testkit::tressel::TresselServices;

namespace {

// Drives the Tressel control through its own buttons and menu against a simulated controller, then
// checks the labels, the dialog and what the controller ends up holding. The fixture forwards the
// link's packets to the control and answers its request for a form with a plain widget, all wired
// before the controller is plugged in. File prompts take their answers from a queue filled before
// the click, and message boxes are collected in a list. A closed dialog goes away in the event
// loop, so those checks wait for it.
class TresselControlTest : public testing::Test {
protected:
    static void SetUpTestSuite() { testkit::EnsureQApplication(); }
    TresselControlTest() : control(s.link, s.ui) {
        QObject::connect(&s.link, &KVCommLink::PacketReceived, &control,
                         [this](const KVPacket& packet) { control.ProcessPacket(packet); });
        // The form travels back through the reference argument, which is how this window becomes
        // the dialog's parent.
        QObject::connect(&changer, &KVInterfaceChanger::FormNeeded,
                         [this](QObject*& form) { form = &window; });
        control.SetInterfaceChanger(&changer);
        // Plugging in comes last, so that no packet can pass before the control listens.
        s.PlugIn();
    }

    // Opens the dialog as the Options menu item does.
    TresselControllerConfiguration* Configure() {
        control.OptionsMenu()->SelectItem(QStringLiteral("Configure &Controller..."));
        // Null while no dialog is open, so callers assert on it before they use it.
        return control.Configuration();
    }

    TresselServices s;
    TresselControl control;
    QWidget window;
    KVInterfaceChanger changer;
};

TEST_F(TresselControlTest, ShowsBothProgramsWithTheirCaptionsButtonsAndLength) {
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Programs are indexed from 0 in code and numbered from 1 on screen.
        EXPECT_EQ(control.ProgramFrame(i)->title(), QStringLiteral("Program %1").arg(i + 1));
        EXPECT_EQ(control.DownloadButton(i)->text(), "Download from Tressel");
        EXPECT_EQ(control.UploadButton(i)->text(), "Upload to Tressel");
        EXPECT_EQ(control.OpenButton(i)->text(), "Load from Disk");
        EXPECT_EQ(control.SaveButton(i)->text(), "Save to Disk");
        EXPECT_EQ(control.ProgramInfo(i)->text(), "0.00 seconds");
        EXPECT_EQ(control.ProgramProgress(i)->text(), "");
    }
    // What the window may ask of the editor: no document, no product name.
    int32_t width = 0, height = 0;
    ASSERT_TRUE(control.GetSuggestedClientSize(width, height));
    EXPECT_EQ(width, 4455);
    EXPECT_EQ(height, 4215);
    EXPECT_EQ(control.HistoryObject(), nullptr);
    EXPECT_FALSE(control.ProductName().has_value());
    ASSERT_EQ(control.OptionsMenu()->count(), 1);

    // Each byte plays for 0.02 seconds: 125 bytes give 2.50 seconds, and the 300 bytes downloaded
    // below give 6.00.
    s.api.files["/docs/p.Tressel"] = Document(std::vector<int>(125, 9));
    s.ui.openAnswers.push_back(QStringLiteral("/docs/p.Tressel"));
    control.OpenButton(1)->click();
    EXPECT_EQ(control.ProgramInfo(1)->text(), "2.50 seconds");
    EXPECT_EQ(control.ProgramFrame(1)->title(), "Program 2 - p.Tressel");
    EXPECT_EQ(control.ProgramInfo(0)->text(), "0.00 seconds");

    // A download shows its percentage while it runs and clears it after.
    s.controller.handler.SetProgram(0, std::vector<uint8_t>(300, 1));
    QStringList shown;
    // The label is read inside the notice, so this also checks that the control has updated its
    // text by the time later receivers run.
    QObject::connect(&control.Model(), &TresselDocument::ProgressChanged,
                     [&] { shown << control.ProgramProgress(0)->text(); });
    control.DownloadButton(0)->click();
    // 43% and 85% match 128 and 256 of 300 bytes, rounded to whole percents; the last notice finds
    // the label already cleared.
    EXPECT_EQ(shown, (QStringList{"43%", "85%", ""}));
    EXPECT_EQ(control.ProgramInfo(0)->text(), "6.00 seconds");
    EXPECT_TRUE(s.ui.boxes.empty());
}

TEST_F(TresselControlTest, TheControllerSettingOpensTheDialogWithItsReceiverSelected) {
    // The stored setting is the zero-based index of the receiver, so 2 selects the button labelled
    // "3".
    s.controller.handler.SetSetting(2);
    TresselControllerConfiguration* dialog = Configure();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // Being modeless, the dialog lets the menu call return while it is still open, and the test
    // can go on to click in it.
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->parentWidget(), &window);
    EXPECT_EQ(dialog->windowTitle(), "Controller Configuration");
    EXPECT_GE(dialog->width(), TitleFit::NeededWidth(*dialog)); // the title is not cut
    EXPECT_EQ(dialog->OptReceiver(2)->text(), "3");
    EXPECT_TRUE(dialog->OptReceiver(2)->isChecked());
    EXPECT_FALSE(s.link.MaintainConnection()); // the link is let go while the dialog stays

    // OK writes the chosen receiver and closes.
    dialog->OptReceiver(0)->click();
    dialog->OkButton()->click();
    EXPECT_EQ(s.controller.handler.Setting(), 0);
    // The old pointer must not be used after this point; the next Configure() gives a new one.
    EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return control.Configuration() == nullptr; }));

    // A write that goes unanswered keeps the dialog open; Cancel closes it.
    dialog = Configure();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->OptReceiver(0)->isChecked());
    // The fault is set after the dialog has opened, so reading the setting still works and the OK
    // click meets the silence.
    s.controller.handler.SetFault(0xB8, testkit::TresselFault::Silent);
    dialog->OptReceiver(1)->click();
    dialog->OkButton()->click();
    // Asserted, since the next line indexes the list.
    ASSERT_EQ(s.ui.boxes.size(), 1u);
    EXPECT_EQ(s.ui.boxes[0].text, "Couldn't write controller settings.");
    EXPECT_TRUE(dialog->isVisible());
    dialog->CancelButton()->click();
    EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return control.Configuration() == nullptr; }));
}

TEST_F(TresselControlTest, ASettingOutsideTheOptionsSelectsNoneAndOKKeepsIt) {
    // The dialog offers settings 0 to 2, so 7 has no button. Pressing OK with nothing selected
    // must not replace it with one of the offered values.
    s.controller.handler.SetSetting(7);
    TresselControllerConfiguration* dialog = Configure();
    ASSERT_NE(dialog, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(dialog->OptReceiver(i)->isChecked());
    dialog->OkButton()->click();
    EXPECT_EQ(s.controller.handler.Setting(), 7);
}

} // namespace
