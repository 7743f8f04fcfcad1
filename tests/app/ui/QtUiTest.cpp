/*
 * Drives message, input, colour and file dialogs without a user, and checks the busy cursor, the
 * window widths and the colour translation. A modal call blocks in its own event loop, so a test
 * first queues a zero timer and then makes the call. The timer fires inside that loop, finds the
 * active modal widget, records what it shows and closes it, after which the call returns and the
 * records are compared. The records live on the test's stack and must outlast the call. Cursor,
 * font and current folder belong to the whole process, so the tests that change them put them
 * back.
 */
#include "app/ui/QtUi.h"
#include "app/core/base/values/KVLib.h"
#include "app/core/settings/FileDialogFolder.h"
#include "app/ui/SystemColors.h"
#include "app/ui/TitleFit.h"
#include "app/ui/main/AboutForm.h"
#include "app/ui/main/DebugForm.h"
#include "platform/RegistryStore.h"
#include "testkit/files/TempFolder.h"
#include "testkit/qt/QtTestApp.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace app;

namespace {

class QtUiTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, since Qt widgets cannot be made without a
    // QApplication.
    static void SetUpTestSuite() { testkit::EnsureQApplication(); }
};

TEST_F(QtUiTest, BusyCursorIsSetOnceAndClearedOnce) {
    QtUi ui;
    ui.SetBusyCursor(true);
    // Qt keeps override cursors on a stack. If the second call pushed another one, the single
    // clear below would uncover the first and the busy cursor would stay.
    ui.SetBusyCursor(true);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    ui.SetBusyCursor(false);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Clearing with nothing set must leave the state as it is.
    ui.SetBusyCursor(false);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Clicks the given button of the box that opens next and records what it showed.
struct BoxAnswer {
    // Has to be a button the box really has: button() gives null for any other, and the click
    // below goes straight through that pointer.
    QMessageBox::StandardButton click;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    Qt::TextFormat format = Qt::AutoText;
    int width = 0, titleWidth = 0;
    void Arm() {
        // The lambda keeps only this, so the object must stay where it is until the box has been
        // answered. With a zero timeout it runs as soon as the box's event loop turns.
        QTimer::singleShot(0, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A failed ASSERT leaves only the lambda, not the test, so the code after the call
            // still runs with the default values.
            ASSERT_NE(box, nullptr);
            // Everything is read before the click, while the box is still open at its shown size.
            width = box->width();
            titleWidth = TitleFit::NeededWidth(*box);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            format = box->textFormat();
            defaultButton = box->standardButton(box->defaultButton());
            box->button(click)->click();
        });
    }
};

// A box with a short text is still wide enough for its title bar to show
// the whole title.
TEST_F(QtUiTest, MessageBoxesAreWideEnoughForTheirTitles) {
    QtUi ui;
    // The texts are shorter than their titles, so a box sized by its text alone would cut the
    // title off.
    const struct {
        const char* text;
        const char* title;
        MessageIcon icon;
    } cases[] = {
        {"Assertion failed.", "KVLink", MessageIcon::None},
        {"OK.", "Controller Configuration", MessageIcon::None},
        {"No.", "A rather long title for a box with a short text", MessageIcon::Critical},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // The braces fill click, title and text; the members after them keep their own defaults.
        BoxAnswer answer{QMessageBox::Ok, {}, {}};
        answer.Arm();
        ui.MessageBox(c.text, c.title, c.icon, MessageButtons::Ok);
        EXPECT_EQ(answer.title, c.title);
        EXPECT_GE(answer.width, answer.titleWidth);
    }
}

TEST_F(QtUiTest, MessageBoxesShowTitleIconAndButtons) {
    QtUi ui;
    BoxAnswer answer{QMessageBox::No, {}, {}};
    answer.Arm();
    // The last argument counts the buttons from zero: of Yes, No and Cancel, 1 is No, which the
    // default button check below confirms. The tags in the text must stay visible as typed, which
    // needs plain text, as Qt's automatic format would take them for markup.
    EXPECT_EQ(ui.MessageBox("Save changes to <b>x</b>?", "KVLink", MessageIcon::Exclamation,
                            MessageButtons::YesNoCancel, 1),
              MessageResult::No);
    EXPECT_EQ(answer.title, "KVLink");
    EXPECT_EQ(answer.text, "Save changes to <b>x</b>?");
    EXPECT_EQ(answer.format, Qt::PlainText);
    EXPECT_EQ(answer.icon, QMessageBox::Warning);
    EXPECT_EQ(answer.defaultButton, QMessageBox::No);

    BoxAnswer retry{QMessageBox::Retry, {}, {}};
    retry.Arm();
    EXPECT_EQ(ui.MessageBox("Port busy", "Error", MessageIcon::Critical, MessageButtons::AbortRetryIgnore),
              MessageResult::Retry);
    EXPECT_EQ(retry.icon, QMessageBox::Critical);
}

// Every box shows a CR LF pair, a lone CR and a lone LF as one line break, so
// texts written either way look the same.
TEST_F(QtUiTest, EachLineBreakOfAMessageIsShownOnce) {
    // A CR LF pair has to be taken as one unit before lone characters are looked at. In "a\n\r\nb"
    // the first LF is one break and the pair after it the second, giving two; turning each
    // character into a break would give three.
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"a\r\n\r\nb", "a\n\nb"}, {"a\n\nb", "a\n\nb"}, {"a\r\rb", "a\n\nb"},
        {"a\n\r\nb", "a\n\nb"},   {"a\r\n", "a\n"},     {"plain", "plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QtUi::DisplayText(c.text), c.shown) << c.text;

    QtUi ui;
    BoxAnswer answer{QMessageBox::Yes, {}, {}};
    answer.Arm();
    // Goes through a real box to show that MessageBox applies the same conversion as DisplayText.
    ui.MessageBox("First line.\r\n\r\nSecond line?", "Unsupported Block", MessageIcon::Exclamation,
                  MessageButtons::YesNo);
    EXPECT_EQ(answer.text, "First line.\n\nSecond line?");
}

// Runs action on the modal dialog of type T that opens next.
template <typename T> void OnNextDialog(std::function<void(T&)> action) {
    // The action is copied into the timer's lambda because this function has returned before the
    // dialog opens. Whatever the action itself captures by reference must still exist by then.
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        action(*dialog);
    });
}

// The program's other dialogs too, also where a large system font makes the
// title wider than the window's designed size.
TEST_F(QtUiTest, DialogsAreWideEnoughForTheirTitles) {
    const QFont normal = QApplication::font();
    QFont large = normal;
    large.setPointSizeF(normal.pointSizeF() * 3);
    // A destructor puts the font back however the test ends, so the tests after it do not measure
    // with the large one.
    struct Restore {
        QFont font;
        ~Restore() { QApplication::setFont(font); }
    } restore{normal};
    // Shows the dialog and gives its width and the width its title needs.
    using Measure = std::function<std::pair<int, int>()>;
    // Gives back a function instead of measuring at once, so the dialog is only built after the
    // loop below has set the font of its case.
    const auto inputBox = [](const char* title) -> Measure {
        return [title] {
            QtUi ui;
            std::pair<int, int> widths;
            OnNextDialog<QInputDialog>([&](QInputDialog& dialog) {
                widths = {dialog.width(), TitleFit::NeededWidth(dialog)};
                // Rejecting ends the blocking InputBox call, so the widths have to be taken before
                // it.
                dialog.reject();
            });
            ui.InputBox("%:", title, "50");
            return widths;
        };
    };
    const auto window = [](std::function<QWidget*()> make) -> Measure {
        return [make] {
            // make hands over a bare pointer; the unique_ptr owns the window and destroys it once
            // its widths are taken.
            std::unique_ptr<QWidget> shown(make());
            shown->show();
            return std::pair{shown->width(), TitleFit::NeededWidth(*shown)};
        };
    };
    const struct {
        const char* name;
        bool largeFont;
        Measure measure;
    } cases[] = {
        {"input box", false, inputBox("A rather long title for an input box with a short prompt")},
        {"input box", true, inputBox("Change Brightness")},
        {"About form", true, window([] { return new AboutForm(QPixmap(300, 80), QIcon()); })},
        {"debug window", true, window([] { return new DebugForm(nullptr); })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.largeFont ? " in a large font" : ""));
        // Set for each case, also the normal ones, so that no case depends on the font the one
        // before it used.
        QApplication::setFont(c.largeFont ? large : normal);
        const auto [width, needed] = c.measure();
        EXPECT_GE(width, needed);
    }
}

TEST_F(QtUiTest, InputBoxShowsPromptTitleAndDefaultAndReturnsTheLineOrNothing) {
    struct Case {
        const char* typed; // nullptr: cancel
        // An accepted empty line is an answer and gives an empty string, while cancelling gives no
        // value at all. The cases keep the two apart.
        std::optional<QString> expected;
    };
    for (const Case& c :
         {Case{"Channel 2", QString("Channel 2")}, Case{"", QString("")}, Case{nullptr, {}}}) {
        QtUi ui;
        QString prompt, title, shown;
        OnNextDialog<QInputDialog>([&](QInputDialog& dialog) {
            prompt = dialog.labelText();
            title = dialog.windowTitle();
            // The default has to be read before it is overwritten with the typed text.
            shown = dialog.textValue();
            if (!c.typed) {
                dialog.reject();
                return;
            }
            dialog.setTextValue(c.typed);
            dialog.accept();
        });
        EXPECT_EQ(ui.InputBox("Name of the track:", "Rename", "Channel 1"), c.expected) << c.typed;
        EXPECT_EQ(prompt, "Name of the track:");
        EXPECT_EQ(title, "Rename");
        EXPECT_EQ(shown, "Channel 1");
    }
}

TEST_F(QtUiTest, ColourChooserShowsItsTitleAndTheInitialColourAndAnswersInSettingsOrder) {
    QtUi ui;
    QString title;
    QColor shown;
    OnNextDialog<QColorDialog>([&](QColorDialog& dialog) {
        title = dialog.windowTitle();
        shown = dialog.currentColor();
        dialog.setCurrentColor(QColor(0x12, 0x34, 0x56)); // red, green, blue
        dialog.accept();
    });
    // The settings order has blue in the high byte and red in the low one. The 0x12, 0x34, 0x56
    // picked as red, green and blue therefore come back as 0x00563412, and the initial 0x00FF8000
    // shows as red 0, green 0x80, blue 0xFF.
    EXPECT_EQ(ui.ChooseColor(0x00FF8000, "Segment Colour"), std::optional<uint32_t>(0x00563412));
    EXPECT_EQ(title, "Segment Colour");
    EXPECT_EQ(shown, QColor(0x00, 0x80, 0xFF));

    // Cancelling gives no value rather than the initial colour, so a caller can tell it from a
    // choice.
    OnNextDialog<QColorDialog>([](QColorDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(ui.ChooseColor(0x00FF8000, "Segment Colour"), std::nullopt);
    OnNextDialog<QColorDialog>([&](QColorDialog& dialog) {
        title = dialog.windowTitle();
        dialog.accept();
    });
    // Accepting without touching anything gives the initial colour back, so converting it for the
    // dialog and back loses nothing.
    EXPECT_EQ(ui.ChooseColor(0x00010203), std::optional<uint32_t>(0x00010203));
    EXPECT_FALSE(title.isEmpty()); // the untitled chooser keeps Qt's own title
}

// Answers the file dialog that opens next: records the folder it started in,
// then, when given a folder and name, types them and accepts, else cancels.
struct FileDialogAnswer {
    // An empty name stands for cancel, so a default-made answer only records where the dialog
    // started.
    QString folder, name;
    QString startedIn;
    void Arm() {
        QTimer::singleShot(0, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // Taken first, since setDirectory below replaces it.
            startedIn = dialog->directory().absolutePath();
            if (name.isEmpty()) {
                dialog->reject();
                return;
            }
            // The folder goes in before the name, as the bare name is looked for in the dialog's
            // current directory.
            dialog->setDirectory(folder);
            dialog->selectFile(name);
            static_cast<QDialog*>(dialog)->accept(); // public there, as the button calls it
        });
    }
};

// Started from the program's folder (the current one), the dialogs still open
// in the document's folder, the last folder used or home; a name typed
// without an extension is saved with the chosen type's.
TEST_F(QtUiTest, FileDialogsStartInTheDocumentsOrLastFolderAndSaveWithTheTypesExtension) {
    const testkit::TempFolder temp{"qtui-dialogs"};
    const QString root = QString::fromStdString(temp.Path());
    for (const char* folder : {"program", "home", "documents", "elsewhere"})
        ASSERT_TRUE(QDir(root).mkpath(folder));
    const QString previous = QDir::currentPath();
    // The process now stands in a folder of its own, so a dialog that simply opened in the current
    // one would show it in startedIn.
    ASSERT_TRUE(QDir::setCurrent(root + "/program"));
    platform::RegistryStore registry{temp.File("registry")};
    // Declared before ui, so it is destroyed after the object that is given its address.
    FileDialogFolder folders(registry, root + "/home");
    QtUi ui;
    ui.SetDialogFolder(&folders);
    const QString filter = QStringLiteral("Relay Settings (*.relay);;All Files (*)");

    FileDialogAnswer first;
    first.Arm();
    // No folder is given and none has been chosen yet, which leaves home.
    EXPECT_FALSE(ui.OpenFileName({QString(), filter, QString()}));
    EXPECT_EQ(first.startedIn, root + "/home");

    FileDialogAnswer inDocuments;
    inDocuments.Arm();
    // The third member names the document's folder and goes before home.
    EXPECT_FALSE(ui.OpenFileName({QString(), filter, root + "/documents"}));
    EXPECT_EQ(inDocuments.startedIn, root + "/documents");

    FileDialogAnswer save{root + "/elsewhere", QStringLiteral("myrelay"), QString()};
    save.Arm();
    // "myrelay" has no extension, so it gets ".relay" from the first filter.
    EXPECT_EQ(ui.SaveFileName({QString(), filter, QString()}), root + "/elsewhere/myrelay.relay");
    // Still home, because the two dialogs before were cancelled: only an accepted one changes the
    // last folder used, not even one that opened in the documents folder.
    EXPECT_EQ(save.startedIn, root + "/home");

    // The folder last chosen in, from now on.
    FileDialogAnswer next;
    next.Arm();
    EXPECT_FALSE(ui.OpenFileName({QString(), filter, QString()}));
    EXPECT_EQ(next.startedIn, root + "/elsewhere");

    // Later tests in the same process would otherwise start from this temporary folder.
    QDir::setCurrent(previous);
}

TEST_F(QtUiTest, SystemColoursTranslateThroughThePalette) {
    const QColor base = QGuiApplication::palette().color(QPalette::Base);
    // A system colour is looked up in the palette, here as its Base entry. A plain colour such as
    // 0x00123456 passes through unchanged.
    EXPECT_EQ(TranslateColor(kColorWindow), RgbValueFromColor(base));
    EXPECT_EQ(TranslateColor(0x00123456), 0x00123456u);
    EXPECT_EQ(RgbValueFromColor(ColorFromRgbValue(0x00123456)), 0x00123456u);
    // With two plain colours there is nothing to look up, so the result must equal KVLib's own
    // blend.
    EXPECT_EQ(BlendSystemColor(0x00FFFFFF, 0x000000FF), KVLib::BlendColors(0x00FFFFFF, 0x000000FF));
}

} // namespace
