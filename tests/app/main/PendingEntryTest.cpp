// What the user typed is what a command acts on. In the real main window over
// the real libKVLib.so (no product attached), a value is typed into an entry
// of each editor without leaving it, then one command runs as a user starts
// it: a click on an editor's button or tab, a menu item, a shortcut, the
// keyboard, closing the window or a document handed over by a second start.
// The entry must have been committed first: one change record with the typed
// value (limited as leaving would limit it), or a saved file that holds it.

#include "app/core/documents/History.h"
#include "app/core/link/KVProductList.h"
#include "app/core/startup/Program.h"
#include "app/editors/eeprom/EEPROMDocument.h"
#include "app/editors/eeprom/ui/EEPROMEditorControl.h"
#include "app/editors/eeprom/ui/EEPROMEntryRow.h"
#include "app/editors/relay/KVRelayDocument.h"
#include "app/editors/relay/ui/KVRelayControl.h"
#include "app/light/LightProgram.h"
#include "app/light/editor/ui/KVLightControl.h"
#include "app/main/Editors.h"
#include "app/ui/controls/BinHexTextBox.h"
#include "app/ui/controls/TripPointControl.h"
#include "app/ui/main/MainForm.h"
#include "testkit/app/MainWindowRig.h"
#include "testkit/files/TempFolder.h"
#include "testkit/qt/QtTestApp.h"
#include "tests/app/main/EditorWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace app;

namespace {

using editorwindow::Shown;
using editorwindow::Window;

// One editor of the table: how it is started, the entry typed into and the
// document's value of that entry.
struct EditorCase {
    const char* name;
    // KVLink.bin's arguments; %1 stands for a document path in the test's folder.
    const char* arguments;
    const char* extension;
    QString typed;
    QString committed; // the typed value as leaving the entry commits it
    std::function<void(Window&)> prepare;
    std::function<QLineEdit*(Window&)> entry;
    std::function<QString(Window&)> value;
    // An editor button and tab that act without a product (null: none).
    std::function<QAbstractButton*(Window&)> button;
    int buttonRecords; // the records the button itself adds
    std::function<QTabBar*(Window&)> tabs;
};

const EditorCase kEditors[] = {
    {"LightMaxCurrent", "", "kvlight", "300", "250", [](Window&) {},
     [](Window& w) { return Shown<KVLightControl>(w).ChannelMaxCurrent(); },
     [](Window& w) { return QString::number(Shown<KVLightControl>(w).Model().MaxCurrent(1)); },
     [](Window& w) -> QAbstractButton* { return Shown<KVLightControl>(w).ZoomInButton(); }, 0,
     [](Window& w) { return Shown<KVLightControl>(w).TabStrip(); }},
    // The trip point's box, unlike a plain box, is not left when a menu opens.
    {"LightTripPoint", "", "kvlight", "72", "72", [](Window&) {},
     [](Window& w) { return Shown<KVLightControl>(w).TripPoint()->TripPointValue(); },
     [](Window& w) { return QString::number(Shown<KVLightControl>(w).Model().TripPoint(1)); },
     [](Window& w) -> QAbstractButton* { return Shown<KVLightControl>(w).ZoomInButton(); }, 0,
     [](Window& w) { return Shown<KVLightControl>(w).TabStrip(); }},
    // Its Simulator tab shows the stick in the same box.
    {"RelayTripPoint", "%1", "relay", "72", "72", [](Window&) {},
     [](Window& w) { return Shown<KVRelayControl>(w).TripPoint()->TripPointValue(); },
     [](Window& w) { return QString::number(Shown<KVRelayControl>(w).Model().settings().tripPoint); },
     nullptr, 0, [](Window& w) { return Shown<KVRelayControl>(w).TabStrip(); }},
    {"EEPROM", "-eeprom", "cor_eeprom", "42", "2A",
     [](Window& w) { Shown<EEPROMEditorControl>(w).NewVariableButton()->click(); },
     [](Window& w) { return Shown<EEPROMEditorControl>(w).EntryAsControl(1)->ctlContents()->txtData(); },
     [](Window& w) { return Shown<EEPROMEditorControl>(w).Document().Data(1, QStringLiteral("Data Value")); },
     [](Window& w) -> QAbstractButton* { return Shown<EEPROMEditorControl>(w).NewVariableButton(); }, 1,
     [](Window& w) { return Shown<EEPROMEditorControl>(w).findChild<QTabWidget*>()->findChild<QTabBar*>(); }},
};

// What a command must find: the typed value recorded (and the command's
// effect), or a save that came first and holds it.
enum class Expect { Recorded, Undone, SavedHere, SavedAsTyped, AskedToSave };

struct Context {
    Window& w;
    const EditorCase& editor;
    QString before; // the document as saved before typing
    QString typed;  // where a Save As is answered
};

struct CommandCase {
    const char* name;
    Expect expect;
    std::function<void(Context&)> run;
};

// Opens a menu of the window (as a click on it does) and chooses an item.
void Choose(Window& w, const char* menuName, QAction* item) {
    auto* menu = w.form->findChild<QMenu*>(QLatin1String(menuName));
    ASSERT_NE(menu, nullptr);
    menu->popup(w.form->mapToGlobal(QPoint(10, 10)));
    if (item->isEnabled())
        item->trigger();
    menu->hide();
}

void Choose(Window& w, const char* menuName, const char* itemName) {
    Choose(w, menuName, w.form->Item(QLatin1String(itemName)));
}

// Answers the question about unsaved changes with Yes and saves as typed.
void SaveWhenAsked(Context& c) {
    c.w.ui.boxAnswers.push_back(MessageResult::Yes);
    c.w.ui.saveAnswers.push_back(c.typed);
}

QLineEdit* FocusedBox() {
    return qobject_cast<QLineEdit*>(QApplication::focusWidget());
}

const CommandCase kCommands[] = {
    {"EditorButton", Expect::Recorded,
     [](Context& c) { QTest::mouseClick(c.editor.button(c.w), Qt::LeftButton); }},
    {"EditorTab", Expect::Recorded,
     [](Context& c) {
         QTabBar* tabs = c.editor.tabs(c.w);
         const int other = tabs->count() > 1 ? 1 : 0;
         QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(other).center());
     }},
    {"UndoByKeyboardThroughTheEditMenu", Expect::Undone,
     [](Context&) {
         QTest::keyClick(FocusedBox(), Qt::Key_E, Qt::AltModifier);
         QWidget* menu = QApplication::activePopupWidget();
         ASSERT_NE(menu, nullptr);
         QTest::keyClick(menu, Qt::Key_U);
     }},
    {"RedoFromTheMenu", Expect::Recorded, [](Context& c) { Choose(c.w, "mnuEdit", "mnuEditRedo"); }},
    {"CutFromTheMenu", Expect::Recorded, [](Context& c) { Choose(c.w, "mnuEdit", "mnuEditCut"); }},
    {"CopyFromTheMenu", Expect::Recorded, [](Context& c) { Choose(c.w, "mnuEdit", "mnuEditCopy"); }},
    {"PasteFromTheMenu", Expect::Recorded, [](Context& c) { Choose(c.w, "mnuEdit", "mnuEditPaste"); }},
    {"SaveByShortcut", Expect::SavedHere,
     [](Context&) { QTest::keyClick(FocusedBox(), Qt::Key_S, Qt::ControlModifier); }},
    {"SaveAsFromTheMenu", Expect::SavedAsTyped,
     [](Context& c) {
         c.w.ui.saveAnswers.push_back(c.typed);
         Choose(c.w, "mnuFile", "mnuFileSaveAs");
     }},
    {"NewFromTheMenu", Expect::SavedAsTyped,
     [](Context& c) {
         SaveWhenAsked(c);
         Choose(c.w, "mnuFile", "mnuFileNew");
     }},
    {"OpenFromTheMenu", Expect::SavedAsTyped,
     [](Context& c) {
         SaveWhenAsked(c);
         c.w.ui.openAnswers.push_back(c.before);
         Choose(c.w, "mnuFile", "mnuFileOpen");
     }},
    {"RecentFile", Expect::SavedAsTyped,
     [](Context& c) {
         SaveWhenAsked(c);
         ASSERT_FALSE(c.w.form->RecentFileItems().isEmpty());
         Choose(c.w, "mnuFile", c.w.form->RecentFileItems().front());
     }},
    {"DocumentHandedOverBySecondStart", Expect::SavedAsTyped,
     [](Context& c) {
         SaveWhenAsked(c);
         c.w.form->OpenFile(c.before); // what the instance server's hand-over calls
     }},
    {"ClosingTheWindow", Expect::AskedToSave,
     [](Context& c) {
         c.w.ui.boxAnswers.push_back(MessageResult::Cancel);
         c.w.form->close();
     }},
    {"TroubleshootingCommand", Expect::Recorded,
     [](Context& c) { Choose(c.w, "mnuHelpTroubleshooting", "mnuHelpTroubleshootingPowerCycle"); }},
};

class PendingEntryTest : public testing::TestWithParam<std::tuple<int, int>> {
protected:
    static void SetUpTestSuite() { testkit::EnsureQApplication(); }
    QString Path(const QString& name) const {
        return QString::fromStdString(folder.File(name.toStdString()));
    }

    testkit::TempFolder folder{"pending-entry"};
};

TEST_P(PendingEntryTest, TheTypedEntryIsCommittedBeforeTheCommand) {
    const EditorCase& editor = kEditors[std::get<0>(GetParam())];
    const bool buttonCase = std::get<1>(GetParam()) == 0;
    const CommandCase& command = kCommands[std::get<1>(GetParam())];
    if (buttonCase && !editor.button)
        GTEST_SKIP() << "no button of this editor acts without a product";
    const QString ext = QString::fromLatin1(editor.extension);
    const QString arguments = QString::fromLatin1(editor.arguments).arg(Path("start." + ext));
    Window w(Path("registry"), arguments);
    w.form->Initialize(w.parsed.documentPath);
    w.form->resize(900, 640);
    w.form->show();
    w.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.form.get()));
    editor.prepare(w);
    Context c{w, editor, Path("before." + ext), Path("typed." + ext)};
    w.ui.saveAnswers.push_back(c.before);
    ASSERT_TRUE(w.Document().SaveHistoryAs());
    w.ui.boxes.clear();
    const QString old = editor.value(w);
    const int32_t records = w.Document().Length();

    QLineEdit* box = editor.entry(w);
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, editor.typed);
    ASSERT_EQ(editor.value(w), old) << "typing alone commits nothing";

    command.run(c);

    switch (command.expect) {
    case Expect::Recorded:
    case Expect::AskedToSave: {
        if (command.expect == Expect::AskedToSave) {
            ASSERT_EQ(w.ui.boxes.size(), 1u) << "closed without asking";
            EXPECT_EQ(w.ui.boxes[0].buttons, MessageButtons::YesNoCancel);
            EXPECT_TRUE(w.form->isVisible());
        } else {
            EXPECT_TRUE(w.ui.boxes.empty());
        }
        EXPECT_EQ(editor.value(w), editor.committed);
        const int32_t added = buttonCase ? editor.buttonRecords : 0;
        EXPECT_EQ(w.Document().Length(), records + 1 + added);
        break;
    }
    case Expect::Undone:
        EXPECT_EQ(editor.value(w), old);
        EXPECT_TRUE(w.Document().CanRedo());
        w.Document().Redo(false);
        EXPECT_EQ(editor.value(w), editor.committed);
        break;
    case Expect::SavedHere:
    case Expect::SavedAsTyped: {
        const QString saved = command.expect == Expect::SavedHere ? c.before : c.typed;
        EXPECT_FALSE(w.Document().SaveDirty());
        EXPECT_TRUE(w.ui.saveAnswers.empty()) << "the save went elsewhere";
        w.form->OpenFile(saved);
        EXPECT_EQ(editor.value(w), editor.committed);
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PendingEntryTest,
                         testing::Combine(testing::Range(0, static_cast<int>(std::size(kEditors))),
                                          testing::Range(0, static_cast<int>(std::size(kCommands)))),
                         [](const testing::TestParamInfo<std::tuple<int, int>>& info) {
                             return std::string(kEditors[std::get<0>(info.param)].name) +
                                    kCommands[std::get<1>(info.param)].name;
                         });

} // namespace
