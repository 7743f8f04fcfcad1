// The progress windows as Qt widgets on the offscreen platform, fed with
// synthetic patcher events; each PumpMessages waits for one real timer tick.

#include "launcher/qt/QtLauncherUi.h"
#include "launcher/qt/Win32SimpleWindow.h"
#include "launcher/qt/Win32Window.h"
#include "testkit/launcher/QueueOwner.h"
#include "testkit/qt/TextFit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>

namespace launcher_test {
namespace {

using testkit::QueueOwner;

using namespace Mirava::Patcher;
using Win32::Win32SimpleWindow;
using Win32::Win32Window;

// Feeds the launcher's two progress windows, the simple one and the full one, with patcher events
// queued in a QueueOwner and checks what their labels and buttons show. A test creates a window,
// queues states, file progress or errors, then calls PumpMessages, whose return value says whether
// to go on and whose launch argument says whether the program is to start. The fixture gives each
// test a fresh owner and flag, while the one QApplication is shared by all of them. Further tests
// walk both windows through long texts to find any that are cut, and read the error box shown when
// the program can't be run.
void EnsureApplication() {
    // QApplication keeps references to argc and argv for its whole life, so they are static rather
    // than locals of this function.
    static int argc = 1;
    static char arg0[] = "launcher-ui-tests";
    static char* argv[] = {arg0, nullptr};
    // Qt allows one application object per process. It is left undeleted, so later tests find it
    // through qApp and reuse it.
    if (!qApp)
        new QApplication(argc, argv);
}

class ProgressWindowTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApplication(); }

    // Asks the dialog to close as a window manager or the Escape key would.
    static void TryToClose(QWidget* dialog) {
        // Two separate routes: close() delivers a close event that the widget may refuse, while
        // Escape goes through its key handling. A window that blocks only one of them is caught.
        dialog->close();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog, &escape);
    }

    // Outlives the windows, which are locals of the test bodies and hold on to this owner.
    QueueOwner owner;
    bool launch = false;
};

TEST_F(ProgressWindowTest, SimpleWindowCanBeLeftOnlyThroughCloseAfterAnError) {
    Win32SimpleWindow window(owner);
    window.Create();
    Win32::CWin32SimpleWindow* dialog = window.SimpleDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isVisible()) << "hidden until the update has taken a second";
    EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dialog->windowTitle(), "Update KVLink");
    EXPECT_FALSE(dialog->windowIcon().isNull()) << "the program's icon";
    // The dialog itself is still hidden, so isVisible() would be false whatever the button's own
    // state. isVisibleTo tells whether the button would appear once the dialog does.
    EXPECT_FALSE(dialog->closeButton()->isVisibleTo(dialog));

    // Three events are queued before a single pump, so the label texts below also show that one
    // call works through all that is waiting.
    owner.State(StateGettingPatchData);
    owner.State(StateDownloading);
    owner.File("lights/a.bin", 400, 1000);
    ASSERT_TRUE(window.PumpMessages(launch));
    // The simple window continues without a question. The full window leaves this count at 0 until
    // Yes is clicked.
    EXPECT_EQ(owner.continues, 1) << "approved by itself";
    EXPECT_EQ(dialog->state()->text(), "Downloading updates");
    EXPECT_EQ(dialog->message()->text(), "lights/a.bin (400/1000 bytes)");

    // Shown explicitly, because a window still hidden by its delay would make the visibility check
    // after TryToClose meaningless.
    window.Show();
    TryToClose(dialog);
    EXPECT_TRUE(dialog->isVisible()) << "no way out while files are being installed";
    ASSERT_TRUE(window.PumpMessages(launch));

    owner.State(StateFailed);
    owner.Error("File not found.");
    ASSERT_TRUE(window.PumpMessages(launch));
    EXPECT_EQ(dialog->state()->text(), "Error");
    EXPECT_EQ(dialog->message()->text(), "File not found.");
    EXPECT_TRUE(dialog->closeButton()->isVisible());

    // Posted to the event loop, so the click happens while PumpMessages is handling events and
    // that same call returns false. The launch flag stays false: leaving after an error must not
    // start the program.
    QTimer::singleShot(0, dialog->closeButton(), &QPushButton::click);
    EXPECT_FALSE(window.PumpMessages(launch));
    EXPECT_FALSE(launch);
    EXPECT_EQ(window.Dialog(), nullptr);
    // Pumping again after the dialog has gone must keep answering false without needing a dialog.
    EXPECT_FALSE(window.PumpMessages(launch));
}

// An error's explanation can run to several paragraphs (an interrupted update
// that could not be completed): the window grows to show all of it, with the
// state line and the Close button below it, and back for a short message.
TEST_F(ProgressWindowTest, SimpleWindowShowsTheWholeOfALongMessage) {
    Win32SimpleWindow window(owner);
    window.Create();
    Win32::CWin32SimpleWindow* dialog = window.SimpleDialog();
    ASSERT_NE(dialog, nullptr);
    // Taken before any message is set, as the baseline for both the growth and the return to
    // normal size.
    const QSize templateSize = dialog->size();
    const std::string longMessage =
        "Couldn't connect to the patch server. It may be temporarily offline.\n\nAn earlier update was "
        "interrupted and could not be completed, so the program is not started. The update will be tried "
        "again at the next start.";
    owner.State(StateFailed);
    owner.Error(longMessage);
    ASSERT_TRUE(window.PumpMessages(launch));
    QLabel* message = dialog->message();
    ASSERT_EQ(message->text().toStdString(), longMessage);
    // heightForWidth gives the height the wrapped text needs at the label's present width, so a
    // smaller label would hide its last lines.
    EXPECT_GE(message->height(), message->heightForWidth(message->width())) << "the message is cut";
    EXPECT_GT(dialog->height(), templateSize.height());
    EXPECT_EQ(dialog->width(), templateSize.width());
    EXPECT_LE(message->geometry().bottom(), dialog->state()->geometry().top());
    EXPECT_TRUE(dialog->rect().contains(dialog->state()->geometry()));
    EXPECT_TRUE(dialog->rect().contains(dialog->closeButton()->geometry()));
    EXPECT_TRUE(dialog->closeButton()->isVisible());

    // Set directly, with no pump before the size check, so the window has to shrink within SetText
    // itself.
    window.SetText(Win32::WindowBase::MessageText, "File not found.");
    EXPECT_EQ(dialog->size(), templateSize);
}

// PumpMessages returns true here although the dialog is gone, unlike the false after Close. A
// caller must therefore look at launch as well as at the return value.
TEST_F(ProgressWindowTest, SimpleWindowGoesAwayWhenTheProgramIsLaunched) {
    Win32SimpleWindow window(owner);
    window.Create();
    owner.State(StateUpdatingVersion);
    owner.State(StateFinished);
    EXPECT_TRUE(window.PumpMessages(launch));
    EXPECT_TRUE(launch);
    EXPECT_EQ(window.Dialog(), nullptr);
}

TEST_F(ProgressWindowTest, FullWindowAsksBeforeInstallingAndShowsTheChangeLog) {
    Win32Window window(owner);
    window.Create();
    Win32::CWin32Window* dialog = window.FullDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->header()->text(), "Contacting the update server, just a second...");
    EXPECT_FALSE(dialog->windowIcon().isNull()) << "the program's icon";
    EXPECT_THROW(window.SetText(4, "x"), std::logic_error);

    owner.State(StateGettingPatchData);
    owner.State(StateGettingChangeLog);
    owner.State(StateCheckingFiles);
    ASSERT_TRUE(window.PumpMessages(launch));
    EXPECT_TRUE(dialog->isVisible()) << "shown when checking files begins";
    EXPECT_TRUE(dialog->changeLog()->isVisible());
    EXPECT_EQ(dialog->changeLog()->toPlainText(), "Faster links.");
    EXPECT_TRUE(dialog->yes()->isVisible());
    // One button serves three phases: "No" during the question, a disabled "Cancel" while
    // installing, and an enabled "Exit" after a failure.
    EXPECT_EQ(dialog->cancel()->text(), "No");
    EXPECT_EQ(dialog->message()->text(), "Would you like to install this update?");

    // These states arrive while the question is still open. They must neither replace "Asking
    // permission" nor count as consent.
    owner.State(StateDownloading);
    owner.State(StateInstalling);
    ASSERT_TRUE(window.PumpMessages(launch));
    EXPECT_EQ(dialog->state()->text(), "Asking permission");
    EXPECT_EQ(owner.continues, 0);

    // No pump follows the click, so the handler itself must continue the update and bring the
    // label up to the latest state that arrived meanwhile, "Installing".
    dialog->yes()->click();
    EXPECT_EQ(owner.continues, 1);
    EXPECT_EQ(dialog->state()->text(), "Installing");
    EXPECT_FALSE(dialog->yes()->isVisible());
    EXPECT_EQ(dialog->cancel()->text(), "Cancel");
    EXPECT_FALSE(dialog->cancel()->isEnabled());
    TryToClose(dialog);
    EXPECT_TRUE(dialog->isVisible());

    owner.State(StateFailed);
    owner.Error("A file we've just installed isn't what it should be.");
    ASSERT_TRUE(window.PumpMessages(launch));
    EXPECT_EQ(dialog->cancel()->text(), "Exit");
    EXPECT_TRUE(dialog->cancel()->isEnabled());
    QTimer::singleShot(0, dialog->cancel(), &QPushButton::click);
    EXPECT_FALSE(window.PumpMessages(launch));
}

TEST_F(ProgressWindowTest, StartFailureBoxIsACriticalErrorBox) {
    int argc = 1;
    char arg0[] = "KVLink";
    char* argv[] = {arg0, nullptr};
    launcher::QtLauncherUi ui(argc, argv);
    QString title, text;
    // Starts as a value the check below rejects, so the test fails if the timer callback never
    // gets to read the box.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Scheduled before ShowError because the box is modal: the callback runs inside the box's own
    // event loop, copies what it shows and accepts it so that ShowError can return.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A failed ASSERT leaves only this lambda, not the test body.
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        box->accept();
    });
    // The tags and line breaks must come back from the box unchanged, as a command line may
    // contain either.
    ui.ShowError("Couldn't run the program.\n\nCommand Line:\nKVLink.bin <b>x</b>");
    EXPECT_EQ(title, "Error");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(text, "Couldn't run the program.\n\nCommand Line:\nKVLink.bin <b>x</b>");
}

} // namespace
} // namespace launcher_test

namespace launcher_test {
namespace {

// The longest texts each label of the progress windows is given: every
// state's caption, a file's progress with a long name and large sizes, and
// the patcher's longest failure messages.
const char* const kLongFileName = "Software Updates/Download/lib/libKVLinkUpdate.so";
// Adjacent literals join into one string and only a comma ends an entry, so a dropped comma would
// silently merge two messages.
const std::string kLongErrors[] = {
    "The patch install file has already been deleted. Are you running two patchers at once?",
    "Not enough free disk space to download the update: 106 MB are needed and 12 MB are free. Clear up some "
    "space and try the update again.",
    "Please make sure you are connected to the Internet. It will not be possible to patch otherwise.",
    "Another update of this installation is running. Try again when it has finished.",
    "Unable to copy the file. You may not have permission to update the game files. Try logging onto the "
    "account you used for installation. Alternatively if you have another copy of the game running, exit "
    "that "
    "and try the update again. If neither of these options work, it's possible the current verson's files "
    "are "
    "read only. This often happens if you are either playing for CD, or just copied the files over from one. "
    "To "
    "fix this, right click the game folder, select Properties, and uncheck the Read-Only box.",
};

// Runs every state and the messages through window, walking its dialog
// after each.
template <typename Window> void WalkTexts(Window& window, QueueOwner& owner, QWidget* (*dialogOf)(Window&)) {
    bool launch = false;
    // Asks for the dialog anew on each call and names the view in any failure. Events are
    // processed after show() so that pending layout is done before the texts are measured.
    auto walk = [&](const std::string& view) {
        SCOPED_TRACE(view);
        QWidget* dialog = dialogOf(window);
        ASSERT_NE(dialog, nullptr);
        dialog->show();
        QCoreApplication::processEvents();
        const QStringList cut = testkit::CutTexts(*dialog);
        EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
    };
    walk("contacting");
    // StateFinished is left out because it ends the simple window and leaves no dialog to walk.
    // StateFailed comes below, together with its messages.
    for (PatcherState state : {StateGettingVersion, StateGettingPatchData, StateGettingChangeLog,
                               StateCheckingFiles, StateDownloading, StateInstalling,
                               StateCheckingInstallation, StateCleaningUp, StateUpdatingVersion}) {
        owner.State(state);
        ASSERT_TRUE(window.PumpMessages(launch));
        walk("state " + std::to_string(state));
    }
    // Equal large numbers give both halves of the progress text their full nine digits:
    // "(106123456/106123456 bytes)" after the file name.
    owner.File(kLongFileName, 106123456, 106123456);
    ASSERT_TRUE(window.PumpMessages(launch));
    walk("a large file downloaded");
    for (const std::string& error : kLongErrors) {
        owner.State(StateFailed);
        owner.Error(error);
        ASSERT_TRUE(window.PumpMessages(launch));
        walk(error);
    }
}

TEST_F(ProgressWindowTest, EveryTextOfTheSimpleWindowShowsWhole) {
    Win32SimpleWindow window(owner);
    window.Create();
    // The window type is spelled out because a lambda can't be deduced against a function pointer
    // parameter. With the type given, the captureless lambda simply converts.
    WalkTexts<Win32SimpleWindow>(window, owner,
                                 [](Win32SimpleWindow& w) -> QWidget* { return w.SimpleDialog(); });
}

TEST_F(ProgressWindowTest, EveryTextOfTheFullWindowShowsWhole) {
    Win32Window window(owner);
    window.Create();
    WalkTexts<Win32Window>(window, owner, [](Win32Window& w) -> QWidget* { return w.FullDialog(); });
}

} // namespace
} // namespace launcher_test
