// The EEPROM editor's widgets on the offscreen platform: what the user types
// into a row becomes one record of the number it stands for, every notation
// of the value box reaches the document, rows follow the address order and
// show overlaps, a long list has widgets only for the rows in view and keeps
// what was typed into a row that scrolled away, a click acts on the row it
// was aimed at, and the wheel scrolls the list.

#include "app/editors/eeprom/ui/EEPROMEditorControl.h"
#include "app/core/base/values/KVLib.h"
#include "app/editors/eeprom/EEPROMDocument.h"
#include "app/editors/eeprom/ui/EEPROMEntryRow.h"
#include "app/ui/SystemColors.h"
#include "app/ui/controls/BinHexTextBox.h"
#include "testkit/link/LinkHarness.h"
#include "testkit/qt/EventWait.h"
#include "testkit/qt/QtTestApp.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

using namespace app;

namespace {

// The user leaves a box (tabbing on).
void Leave(QWidget* box) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &out);
}

void Type(QLineEdit* box, const QString& text) {
    box->setText(text);
    Leave(box);
}

void ChooseType(BinHexTextBox* box, const QString& name) {
    box->cmbDataType()->setCurrentText(name);
    Leave(box->cmbDataType());
}

// Notches of the wheel (positive away from the user, scrolling up) at a
// point of the window, delivered as the window system delivers them.
void Wheel(QWidget& window, QPoint at, int notches) {
    QWidget* target = window.childAt(at);
    ASSERT_NE(target, nullptr);
    const QPointF global = window.mapToGlobal(QPointF(at));
    QWheelEvent wheel(target->mapFromGlobal(global), global, QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(target, &wheel);
}

QPoint CentreIn(QWidget& window, QWidget* widget) {
    return widget->mapTo(&window, widget->rect().center());
}

struct WithApplication {
    WithApplication() { testkit::EnsureQApplication(); }
};

struct EEPROMEditorControlTest : ::testing::Test, WithApplication {
    EEPROMEditorControlTest() {
        editor.resize(900, 420);
        editor.show();
    }
    History& history() { return editor.Document().history(); }
    EEPROMEntryRow* Row(int32_t i) { return editor.EntryAsControl(i); }
    // The rows' order on screen, as list numbers.
    std::vector<int32_t> ShownOrder() {
        std::vector<std::pair<int, int32_t>> tops;
        for (int32_t i = 1; i <= editor.EntryCount(); ++i)
            tops.push_back({Row(i)->y(), i});
        std::sort(tops.begin(), tops.end());
        std::vector<int32_t> order;
        for (auto& [y, i] : tops)
            order.push_back(i);
        return order;
    }

    // count entries at addresses 0, 1, 2, ... without a record each.
    void AddEntries(int count) {
        History::FreezeGuard frozen(history());
        for (int i = 1; i <= count; ++i)
            editor.Document().AddField(i, i - 1, 1, QString(), ByteArray::FromBytes({7}), QString());
    }
    void ScrollTo(int value) {
        editor.VScroll()->setValue(value);
        QCoreApplication::processEvents();
    }
    bool Activate() {
        editor.activateWindow();
        return QTest::qWaitForWindowActive(&editor);
    }

    testkit::LinkHarness harness{QString()};
    EEPROMEditorControl editor{*harness.link, harness.ui};
};

TEST_F(EEPROMEditorControlTest, StartsEmptyWithItsDocumentSettingsAndNoConnection) {
    EXPECT_EQ(editor.EntryCount(), 0);
    EXPECT_EQ(editor.ProductName(), "EEPROM Editor");
    EXPECT_EQ(history().TypeCode(), "CorEEPROM");
    EXPECT_EQ(history().VersionCode(), 1);
    EXPECT_EQ(history().Filter(), "EEPROM Editor File (*.cor_eeprom)|*.cor_eeprom");
    EXPECT_FALSE(harness.link->MaintainConnection());
    EXPECT_FALSE(editor.VScroll()->isEnabled());
}

TEST_F(EEPROMEditorControlTest, TypedNumbersBecomeOneRecordOfTheNumberTheyStandFor) {
    editor.NewVariableButton()->click();
    ASSERT_EQ(editor.EntryCount(), 1);
    struct Case {
        const char* box;
        const char* typed;
        const char* shown;
        int records;
    } cases[] = {
        {"address", "0012", "12", 1}, {"address", "12", "12", 0}, {"address", "70000", "65535", 1},
        {"length", "-3", "0", 1},     {"length", "2.5", "2", 1},  {"length", " 2 bytes", "2", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed);
        QLineEdit* box = std::string(c.box) == "address" ? Row(1)->txtAddress() : Row(1)->txtLength();
        const int32_t before = history().Length();
        Type(box, c.typed);
        EXPECT_EQ(box->text(), c.shown);
        EXPECT_EQ(history().Length(), before + c.records);
    }
    EXPECT_EQ(editor.Document().Data(1, "Address"), "65535");
    EXPECT_EQ(editor.Document().Data(1, "Length"), "2");
    Type(Row(1)->txtComments(), "speed");
    Type(Row(1)->txtComments(), "speed");
    EXPECT_EQ(editor.Entry(1).Comments(), "speed");
    history().Undo(false);
    EXPECT_EQ(Row(1)->txtComments()->text(), "");
}

TEST_F(EEPROMEditorControlTest, EveryNotationOfTheValueReachesTheDocument) {
    editor.NewVariableButton()->click();
    BinHexTextBox* box = Row(1)->ctlContents();
    struct Case {
        const char* type;
        const char* typed;
        const char* hex;
    } cases[] = {
        {"ANSI", "AB", "4142"},
        {"Binary", "101", "05"},
        {"Binary", "0000000111111111", "01FF"},
        {"Hex", "0a0B", "0A0B"},
        {"Integer (U8)", "1 20 255", "0114FF"},
        {"Integer (U8)", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.typed);
        ChooseType(box, c.type);
        EXPECT_EQ(editor.Document().Data(1, "Data Type"), c.type);
        Type(box->txtData(), c.typed);
        EXPECT_EQ(editor.Document().Data(1, "Data Value"), c.hex);
    }
    // Invalid text changes nothing; another notation shows the same bytes.
    Type(box->txtData(), "1 20 255");
    const int32_t before = history().Length();
    Type(box->txtData(), "256");
    EXPECT_EQ(history().Length(), before);
    EXPECT_EQ(editor.Document().Data(1, "Data Value"), "0114FF");
    ChooseType(box, "Hex");
    EXPECT_EQ(box->Text(), "0114FF");
    // Passing through the type list without changing it records nothing.
    const int32_t afterType = history().Length();
    Leave(box->cmbDataType());
    EXPECT_EQ(history().Length(), afterType);
    history().Undo(false);
    EXPECT_EQ(box->DataType(), "Integer (U8)");
    EXPECT_EQ(box->Text(), "1 20 255");
}

TEST_F(EEPROMEditorControlTest, RowsFollowTheAddressOrderAndTintOverlaps) {
    for (int k = 0; k < 3; ++k)
        editor.NewVariableButton()->click();
    EXPECT_EQ(ShownOrder(), (std::vector<int32_t>{1, 2, 3}));
    EEPROMEntry* first = &editor.Entry(1);
    Type(Row(1)->txtAddress(), "50");
    EXPECT_EQ(ShownOrder(), (std::vector<int32_t>{2, 3, 1}));
    EXPECT_EQ(&editor.Entry(1), first);
    // Equal addresses: the later entry shows above.
    Type(Row(2)->txtAddress(), "7");
    Type(Row(3)->txtAddress(), "7");
    EXPECT_EQ(ShownOrder(), (std::vector<int32_t>{3, 2, 1}));

    const QColor tinted = ColorFromRgbValue(BlendSystemColor(kColorWindow, 0x0000FFFF));
    const QColor plain = ColorFromRgbValue(TranslateColor(kColorWindow));
    auto tint = [&](int32_t i) { return Row(i)->txtLength()->palette().color(QPalette::Base); };
    Type(Row(2)->txtAddress(), "0");
    Type(Row(2)->txtLength(), "4");
    Type(Row(3)->txtAddress(), "3");
    Type(Row(3)->txtLength(), "2");
    EXPECT_EQ(tint(2), tinted);
    EXPECT_EQ(tint(3), tinted);
    EXPECT_EQ(Row(3)->txtAddress()->palette().color(QPalette::Base), tinted);
    EXPECT_EQ(tint(1), plain);
    Type(Row(3)->txtAddress(), "4");
    EXPECT_EQ(tint(2), plain);
    EXPECT_EQ(tint(3), plain);
}

TEST_F(EEPROMEditorControlTest, RemoveButtonAndUndoRestoreTheRowOnScreen) {
    for (int k = 0; k < 3; ++k)
        editor.NewVariableButton()->click();
    Type(Row(2)->txtComments(), "middle");
    Row(2)->RemoveButton()->click();
    ASSERT_EQ(editor.EntryCount(), 2);
    EXPECT_EQ(editor.Entry(2).Address(), 2);
    history().Undo(false);
    ASSERT_EQ(editor.EntryCount(), 3);
    EXPECT_EQ(Row(2)->txtComments()->text(), "middle");
    EXPECT_EQ(Row(2)->txtAddress()->text(), "1");
    EXPECT_TRUE(Row(2)->isVisible());
    EXPECT_EQ(ShownOrder(), (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(EEPROMEditorControlTest, ALongListHasWidgetsOnlyForTheRowsInView) {
    {
        History::FreezeGuard frozen(history());
        for (int i = 1; i <= 3000; ++i)
            editor.Document().AddField(i, i, 1, QString::number(i), ByteArray(), QString());
    }
    auto liveRows = [&] {
        int live = 0;
        for (EEPROMEntryRow* row : editor.findChildren<EEPROMEntryRow*>())
            live += row->isVisible();
        return live;
    };
    EXPECT_LT(liveRows(), 40);
    EXPECT_TRUE(editor.VScroll()->isEnabled());
    // The last one added was scrolled into view.
    ASSERT_NE(editor.EntryAsControl(3000), nullptr);
    EXPECT_EQ(editor.EntryAsControl(1), nullptr);
    editor.VScroll()->setValue(editor.VScroll()->minimum());
    ASSERT_NE(editor.EntryAsControl(1), nullptr);
    EXPECT_EQ(editor.EntryAsControl(1)->txtComments()->text(), "1");
    EXPECT_EQ(editor.EntryAsControl(3000), nullptr);
    EXPECT_LT(liveRows(), 40);
}

TEST_F(EEPROMEditorControlTest, ProgramWithoutAnAdapterOnlySaysSo) {
    editor.NewVariableButton()->click();
    editor.ProgramButton()->click();
    ASSERT_EQ(harness.ui.boxes.size(), 1u);
    EXPECT_EQ(harness.ui.boxes[0].text, "No KVLink is connected.");
    EXPECT_FALSE(harness.ui.busy);
    EXPECT_EQ(editor.ProgrammingLabel()->text(), "");
}

TEST_F(EEPROMEditorControlTest, AnInvalidValueStaysWithItsEntryWhileItsRowIsOutOfView) {
    AddEntries(200);
    ScrollTo(0);
    ASSERT_NE(Row(1), nullptr);
    Type(Row(1)->ctlContents()->txtData(), "999");
    const int32_t records = history().Length();
    auto scrolledAwayAndBack = [&] {
        ScrollTo(editor.VScroll()->maximum());
        EXPECT_EQ(Row(1), nullptr);
        ScrollTo(0);
        return Row(1)->ctlContents();
    };
    auto programRefusal = [&] {
        harness.ui.boxes.clear();
        editor.ProgramButton()->click();
        return harness.ui.boxes.empty() ? QString() : harness.ui.boxes[0].text;
    };
    const QString refusal =
        "The value \"999\" of entry 1/200 is not valid as Integer (U8).\r\n\r\nNothing was "
        "programmed.";

    // Refused with the row out of view, and the text is back when it returns.
    ScrollTo(editor.VScroll()->maximum());
    EXPECT_EQ(programRefusal(), refusal);
    BinHexTextBox* box = scrolledAwayAndBack();
    EXPECT_EQ(box->Text(), "999");
    EXPECT_FALSE(box->TextIsValid());
    EXPECT_EQ(programRefusal(), refusal);
    EXPECT_EQ(history().Length(), records);

    // Corrected: recorded, shown as the value, and Program goes on to the link.
    Type(box->txtData(), "9");
    box = scrolledAwayAndBack();
    EXPECT_EQ(box->Text(), "9");
    EXPECT_EQ(programRefusal(), "No KVLink is connected.");

    // Replaced while out of view by an undo that changes the value, as a shown row's text is.
    Type(box->txtData(), "1000");
    ScrollTo(editor.VScroll()->maximum());
    history().Undo(false);
    ScrollTo(0);
    EXPECT_EQ(Row(1)->ctlContents()->Text(), "7");
    EXPECT_EQ(programRefusal(), "No KVLink is connected.");
}

// The user types an address that moves the row to the end, and clicks the "x"
// of the row below it before leaving the box: that row is the one removed.
TEST_F(EEPROMEditorControlTest, AClickThatCommitsATypedAddressActsOnTheRowClicked) {
    AddEntries(3);
    Type(Row(2)->txtComments(), "clicked");
    ASSERT_TRUE(Activate());
    QLineEdit* address = Row(1)->txtAddress();
    address->setFocus();
    address->setText("50");
    const QPoint aim = CentreIn(editor, Row(2)->RemoveButton());
    QTest::mousePress(editor.windowHandle(), Qt::LeftButton, {}, aim);
    QTest::mouseRelease(editor.windowHandle(), Qt::LeftButton, {}, aim);
    QCoreApplication::processEvents();

    ASSERT_EQ(editor.EntryCount(), 2);
    EXPECT_EQ(editor.Entry(1).Address(), 50);
    EXPECT_EQ(editor.Entry(2).Comments(), "");
    EXPECT_EQ(editor.Entry(2).Address(), 2);
    // Arranged once the click was done.
    EXPECT_EQ(ShownOrder(), (std::vector<int32_t>{2, 1}));
}

TEST_F(EEPROMEditorControlTest, TheWheelOverTheRowsScrollsThemAndLeavesTheirTypesAlone) {
    AddEntries(100);
    ASSERT_TRUE(Activate());
    const int32_t records = history().Length();
    // Scrolled ten rows down, so entry 11 is the first in view.
    const int middle = 10 * editor.VScroll()->singleStep();
    struct Case {
        const char* over;
        std::function<QWidget*(EEPROMEntryRow*)> widget;
    } cases[] = {
        {"type list", [](EEPROMEntryRow* row) { return row->ctlContents()->cmbDataType(); }},
        {"value box", [](EEPROMEntryRow* row) { return row->ctlContents()->txtData(); }},
        {"address box", [](EEPROMEntryRow* row) { return row->txtAddress(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.over);
        ScrollTo(middle);
        ASSERT_NE(Row(12), nullptr);
        QComboBox* types = Row(12)->ctlContents()->cmbDataType();
        Wheel(editor, CentreIn(editor, c.widget(Row(12))), 1);
        EXPECT_LT(editor.VScroll()->value(), middle);
        EXPECT_EQ(types->currentText(), "Integer (U8)");
        EXPECT_FALSE(types->hasFocus());
        QCoreApplication::processEvents();
        editor.CommitPendingEntry();
        EXPECT_EQ(history().Length(), records);
        for (int32_t i = 1; i <= editor.EntryCount(); ++i)
            ASSERT_EQ(editor.Entry(i).DataType(), "Integer (U8)");
    }

    // At the end of the list the wheel does nothing, over the rows or the bar.
    ScrollTo(editor.VScroll()->maximum());
    for (QWidget* over : {static_cast<QWidget*>(editor.VScroll()), editor.EntriesPicture()}) {
        Wheel(editor, CentreIn(editor, over), -1);
        EXPECT_EQ(editor.VScroll()->value(), editor.VScroll()->maximum());
    }

    // A type list the user has chosen takes the wheel.
    ScrollTo(middle);
    QComboBox* types = Row(12)->ctlContents()->cmbDataType();
    types->setFocus();
    Wheel(editor, CentreIn(editor, types), 1);
    EXPECT_EQ(editor.VScroll()->value(), middle);
    EXPECT_EQ(types->currentText(), "Hex");
}

TEST_F(EEPROMEditorControlTest, ALongValueShowsFromItsStart) {
    ByteArray bytes;
    for (uint8_t b = 1; b <= 32; ++b)
        bytes = KVLib::HexToBytes(KVLib::BytesToHex(bytes) + KVLib::BytesToHex(ByteArray::FromBytes({b})));
    editor.Document().AddField(1, 0, 32, QString(), bytes, QString());
    QLineEdit* value = Row(1)->ctlContents()->txtData();
    ASSERT_TRUE(value->text().startsWith("1 2 3 "));
    EXPECT_EQ(value->cursorPosition(), 0);
    // Shown in another notation, and after an undo that brings it back.
    ChooseType(Row(1)->ctlContents(), "Hex");
    EXPECT_EQ(value->cursorPosition(), 0);
    Type(value, "00");
    history().Undo(false);
    EXPECT_EQ(value->text(), KVLib::BytesToHex(bytes));
    EXPECT_EQ(value->cursorPosition(), 0);
}

// The tab strip fills the editor inside its margin, and the commands and the
// list lie on its page.
TEST_F(EEPROMEditorControlTest, TheSettingsTabHoldsTheCommandsAndTheList) {
    auto* tabs = editor.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabText(0), "Settings");
    const int margin = 8; // 120 twips
    EXPECT_EQ(tabs->geometry(),
              QRect(margin, margin, editor.width() - 2 * margin, editor.height() - 2 * margin));
    QWidget* page = tabs->currentWidget();
    const QRect pageRect(page->mapTo(&editor, QPoint(0, 0)), page->size());
    for (QWidget* part :
         {static_cast<QWidget*>(editor.NewVariableButton()), static_cast<QWidget*>(editor.ProgramButton()),
          static_cast<QWidget*>(editor.ReadSettingsButton()), editor.EntriesPicture()}) {
        SCOPED_TRACE(part->objectName().toStdString() + " " + part->metaObject()->className());
        const QRect rect(part->mapTo(&editor, QPoint(0, 0)), part->size());
        EXPECT_TRUE(pageRect.contains(rect))
            << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height() << " page "
            << pageRect.x() << "," << pageRect.y() << " " << pageRect.width() << "x" << pageRect.height();
    }
}

} // namespace
