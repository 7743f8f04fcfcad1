// Ctrl+Z and Ctrl+Y act on the document wherever the caret is in the real
// main window, over the real libKVLib.so: in a text box of each editor the
// typed entry is committed and undone, redone, and a further Ctrl+Z undoes
// the document's earlier step, never the box's own text. Ctrl+C, Ctrl+X and
// Ctrl+V stay the box's own.

#include "app/core/documents/History.h"
#include "app/core/link/KVProductList.h"
#include "app/editors/eeprom/EEPROMDocument.h"
#include "app/editors/eeprom/ui/EEPROMEditorControl.h"
#include "app/editors/eeprom/ui/EEPROMEntryRow.h"
#include "app/editors/relay/KVRelayDocument.h"
#include "app/editors/relay/ui/KVRelayControl.h"
#include "app/light/LightProgram.h"
#include "app/light/changes/KVLightUndoableTextChange.h"
#include "app/light/editor/ui/KVLightControl.h"
#include "app/light/ui/KVLightElementPanel.h"
#include "app/light/ui/KVLightScrollableTracks.h"
#include "app/light/ui/KVLightTrack.h"
#include "app/light/ui/KVLightTrackElement.h"
#include "app/main/Editors.h"
#include "app/ui/controls/TripPointControl.h"
#include "app/ui/main/MainForm.h"
#include "testkit/app/MainWindowRig.h"
#include "testkit/files/TempFolder.h"
#include "testkit/qt/QtTestApp.h"
#include "tests/app/main/EditorWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace app;

namespace {

using editorwindow::Shown;
using editorwindow::Window;

KVLightTrackElement* FirstSegment(Window& w) {
    return Shown<KVLightControl>(w).Tracks()->track(1)->GetTrack(1);
}

void AddLightSegment(Window& w) {
    Shown<KVLightControl>(w).Tracks()->SetSelectedIndex(1);
    Shown<KVLightControl>(w).AddButton()->click();
}

// The first EEPROM entry's field, while there is one.
QString EntryField(Window& w, const char* field) {
    EEPROMEditorControl& eeprom = Shown<EEPROMEditorControl>(w);
    return eeprom.EntryCount() == 0 ? QStringLiteral("no entry")
                                    : eeprom.Document().Data(1, QString::fromLatin1(field));
}

// A text box of an editor: how the window starts, the step recorded before
// (something for a further Ctrl+Z to undo), the box and its document value.
struct BoxCase {
    const char* name;
    const char* arguments; // %1: a document path in the test's folder
    QString typed;
    QString committed; // the document's value once the typed entry is committed
    std::function<void(Window&)> earlierStep;
    std::function<QLineEdit*(Window&)> box;
    std::function<QString(Window&)> value;
};

const BoxCase kBoxes[] = {
    {"EEPROMComments", "-eeprom", "Hello", "Hello",
     [](Window& w) { Shown<EEPROMEditorControl>(w).NewVariableButton()->click(); },
     [](Window& w) { return Shown<EEPROMEditorControl>(w).EntryAsControl(1)->txtComments(); },
     [](Window& w) { return EntryField(w, "Comments"); }},
    {"EEPROMAddress", "-eeprom", "20", "20",
     [](Window& w) { Shown<EEPROMEditorControl>(w).NewVariableButton()->click(); },
     [](Window& w) { return Shown<EEPROMEditorControl>(w).EntryAsControl(1)->txtAddress(); },
     [](Window& w) { return EntryField(w, "Address"); }},
    {"RelayTripPoint", "%1/start.relay", "72", "72",
     [](Window& w) { Shown<KVRelayControl>(w).Model().CommitTripPoint(40); },
     [](Window& w) { return Shown<KVRelayControl>(w).TripPoint()->TripPointValue(); },
     [](Window& w) { return QString::number(Shown<KVRelayControl>(w).Model().settings().tripPoint); }},
    {"LightTripPoint", "", "72", "72", AddLightSegment,
     [](Window& w) { return Shown<KVLightControl>(w).TripPoint()->TripPointValue(); },
     [](Window& w) { return QString::number(Shown<KVLightControl>(w).Model().TripPoint(1)); }},
    {"LightSegmentBrightness", "", "70", "70", AddLightSegment,
     [](Window& w) { return FirstSegment(w)->Panel()->TextBox(KVLightElementPanel::BrightnessBox); },
     [](Window& w) {
         const LightProgram& program = Shown<KVLightControl>(w).Model();
         return program.Track(1).GetTrackCount() == 0
                    ? QStringLiteral("no segment")
                    : QString::number(program.Track(1).GetTrack(1).brightness());
     }},
};

// Names the case in test output.
void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.name;
}

class DocumentKeysTest : public testing::TestWithParam<BoxCase> {
protected:
    static void SetUpTestSuite() { testkit::EnsureQApplication(); }
    std::unique_ptr<Window> Start(const char* arguments) {
        QString commandLine = QString::fromLatin1(arguments);
        commandLine.replace(QLatin1String("%1"), QString::fromStdString(folder.Path()));
        auto w = std::make_unique<Window>(QString::fromStdString(folder.File("registry")), commandLine);
        w->form->Initialize(w->parsed.documentPath);
        w->form->resize(900, 640);
        w->form->show();
        w->form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w->form.get()));
        return w;
    }
    static QWidget* Focused(Window& w) {
        QWidget* focus = QApplication::focusWidget();
        return focus != nullptr ? focus : w.form.get();
    }
    static void Press(Window& w, Qt::Key key) { QTest::keyClick(Focused(w), key, Qt::ControlModifier); }

    testkit::TempFolder folder{"document-keys"};
};

TEST_P(DocumentKeysTest, UndoAndRedoKeysActOnTheDocumentInsideTheBox) {
    const BoxCase& c = GetParam();
    std::unique_ptr<Window> w = Start(c.arguments);
    const QString before = c.value(*w);
    c.earlierStep(*w);
    const QString old = c.value(*w);
    const int32_t records = w->Document().Length();
    ASSERT_GE(records, 1);

    QLineEdit* box = c.box(*w);
    ASSERT_NE(box, nullptr);
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, c.typed);
    ASSERT_EQ(c.value(*w), old) << "typing alone commits nothing";

    // The typed entry is committed, then undone: one redo step.
    Press(*w, Qt::Key_Z);
    EXPECT_EQ(c.value(*w), old);
    EXPECT_EQ(w->Document().Length(), records + 1);
    EXPECT_TRUE(w->Document().CanRedo());
    Press(*w, Qt::Key_Y);
    EXPECT_EQ(c.value(*w), c.committed);
    EXPECT_FALSE(w->Document().CanRedo());

    // With nothing typed the box has nothing of its own to revert: the keys
    // still step through the document, and keep its redo list.
    Press(*w, Qt::Key_Z);
    Press(*w, Qt::Key_Z);
    EXPECT_EQ(c.value(*w), before);
    EXPECT_EQ(w->Document().Length(), records + 1);
    Press(*w, Qt::Key_Y);
    EXPECT_EQ(c.value(*w), old);
    EXPECT_EQ(w->Document().Length(), records + 1);
}

// Copy, cut and paste inside a box stay the box's: the text moves through the
// clipboard and the document records nothing.
TEST_P(DocumentKeysTest, ClipboardKeysStayTheBoxsOwn) {
    const BoxCase& c = GetParam();
    std::unique_ptr<Window> w = Start(c.arguments);
    c.earlierStep(*w);
    const int32_t records = w->Document().Length();
    QLineEdit* box = c.box(*w);
    ASSERT_NE(box, nullptr);
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, c.typed);
    box->selectAll();
    Press(*w, Qt::Key_C);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), c.typed);
    Press(*w, Qt::Key_X);
    EXPECT_NE(box->text(), c.typed); // what the box shows once emptied
    EXPECT_EQ(QGuiApplication::clipboard()->text(), c.typed);
    box->selectAll();
    Press(*w, Qt::Key_V);
    EXPECT_EQ(box->text(), c.typed);
    EXPECT_EQ(w->Document().Length(), records);
    EXPECT_EQ(QApplication::focusWidget(), box);
}

INSTANTIATE_TEST_SUITE_P(Table, DocumentKeysTest, testing::ValuesIn(kBoxes),
                         [](const testing::TestParamInfo<BoxCase>& info) {
                             return std::string(info.param.name);
                         });

// After an undo that asked "Switch Channels" the caret may land in a
// segment's box; further Ctrl+Z keep undoing the document.
TEST(DocumentKeysAfterSwitching, FurtherUndoKeysAreNotLost) {
    testkit::EnsureQApplication();
    testkit::TempFolder folder{"document-keys-switch"};
    Window w(QString::fromStdString(folder.File("registry")), QString());
    w.form->Initialize(w.parsed.documentPath);
    w.form->resize(900, 640);
    w.form->show();
    w.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.form.get()));
    KVLightControl& light = Shown<KVLightControl>(w);
    AddLightSegment(w); // on channel 1
    for (const char* value : {"80", "70"}) {
        auto change = std::make_shared<KVLightUndoableTextChange>();
        change->Initialize(light.Model(), 3, QStringLiteral("Trip Point"), QString::fromLatin1(value));
        w.Document().Record(change);
    }
    ASSERT_EQ(light.ActiveChannel(), 1);
    QLineEdit* segmentBox = FirstSegment(w)->Panel()->TextBox(KVLightElementPanel::BrightnessBox);
    segmentBox->setFocus();

    w.ui.boxAnswers = {MessageResult::Yes, MessageResult::Yes};
    QTest::keyClick(segmentBox, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(w.ui.boxes.size(), 1u);
    EXPECT_EQ(w.ui.boxes[0].title, "Switch Channels");
    EXPECT_EQ(light.ActiveChannel(), 3);
    EXPECT_EQ(light.Model().TripPoint(3), 80);

    // Wherever the caret is now.
    const auto focused = [&w]() -> QWidget* {
        return QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : w.form.get();
    };
    QTest::keyClick(focused(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(light.Model().TripPoint(3), LightProgram::kDefaultTripPoint);
    EXPECT_EQ(w.Document().Length(), 3);
    EXPECT_EQ(w.ui.boxes.size(), 1u);
    QTest::keyClick(focused(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.ui.boxes.size(), 2u); // the segment's step is on channel 1 again
    EXPECT_EQ(light.Model().Track(1).GetTrackCount(), 0);
    EXPECT_EQ(w.Document().Length(), 3);
}

} // namespace
