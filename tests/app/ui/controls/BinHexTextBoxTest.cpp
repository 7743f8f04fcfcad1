/*
 * Tests a field that shows one byte array as text in a chosen type, with a list beside it to
 * choose that type. Typed text becomes bytes, and a choice in the list becomes the type, only when
 * focus leaves that part. The fixture records both signals, so a test can compare what was
 * reported with what the box then holds. Leaving is played either by sending a FocusOut event
 * straight to the part or by moving the real focus inside an active window.
 */
#include "app/ui/controls/BinHexTextBox.h"
#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/values/KVLib.h"
#include "app/ui/SystemColors.h"
#include "testkit/qt/QtTestApp.h"
#include "testkit/ui/RecordingUi.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>

using namespace app;

namespace {

class BinHexTextBoxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testkit::EnsureQApplication(); }
    void SetUp() override {
        // Messages raised through KVDebug now go to the recording UI, where a test can see that
        // none was shown.
        KVDebug::Attach(&ui, nullptr);
        // The signal passes a reference; push_back stores a copy, so each record keeps the bytes
        // of its own event.
        QObject::connect(&box, &BinHexTextBox::DataValueChanged,
                         [this](ByteArray& b) { changes.push_back(b); });
        QObject::connect(&box, &BinHexTextBox::DataTypeChanged,
                         [this](const QString& s) { typeEvents << s; });
    }
    // KVDebug was given the address of a member of this fixture, so it has to let go before the
    // fixture is destroyed.
    void TearDown() override { KVDebug::Attach(nullptr, nullptr); }

    // The user types text and leaves the box.
    void TypeAndLeave(const QString& text) {
        // No real focus is needed, as the event is sent directly. Made without a reason it carries
        // OtherFocusReason, which counts as leaving.
        box.txtData()->setText(text);
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(box.txtData(), &out);
    }
    QColor Tint() const { return box.txtData()->palette().color(QPalette::Base); }

    testkit::RecordingUi ui;
    BinHexTextBox box;
    std::vector<ByteArray> changes;
    QStringList typeEvents;
};

TEST_F(BinHexTextBoxTest, StartsAsAnEmptyU8FieldWithTheFourTypes) {
    EXPECT_EQ(box.DataType(), "Integer (U8)");
    EXPECT_EQ(box.Text(), "");
    EXPECT_TRUE(box.TextIsValid());
    EXPECT_TRUE(KVLib::ByteArraysEqual(box.DataValue(), ByteArray()));
    ASSERT_EQ(box.cmbDataType()->count(), 4);
    // The order matters to the tests below, which pick "Hex" by its index 2.
    const QStringList names{"ANSI", "Binary", "Hex", "Integer (U8)"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(box.cmbDataType()->itemText(i), names[i]);
    EXPECT_EQ(box.cmbDataType()->currentText(), "Integer (U8)");
}

TEST_F(BinHexTextBoxTest, LeavingWithValidNewTextRaisesTheEventAndTakesTheBytes) {
    TypeAndLeave("1 2 255");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(KVLib::ByteArraysEqual(changes[0], ByteArray::FromBytes({1, 2, 255})));
    EXPECT_TRUE(KVLib::ByteArraysEqual(box.DataValue(), ByteArray::FromBytes({1, 2, 255})));
    // The comparison is between bytes, not texts: the extra blanks change the text but still read
    // as 1, 2, 255.
    TypeAndLeave("1  2 255 "); // same bytes: no event
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(BinHexTextBoxTest, InvalidTextIsTintedAndChangesNothing) {
    box.SetDataValue(ByteArray::FromBytes({7}));
    const QColor window = Tint();
    // 300 does not fit an unsigned byte. The tint follows the text at once, without the field
    // being left.
    box.txtData()->setText("300");
    EXPECT_FALSE(box.TextIsValid());
    // 0x0000FF is red here, since the low byte holds red; it is blended with the window colour.
    EXPECT_EQ(RgbValueFromColor(Tint()), BlendSystemColor(kColorWindow, 0x0000FF));
    EXPECT_NE(Tint(), window);
    TypeAndLeave("300");
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(KVLib::ByteArraysEqual(box.DataValue(), ByteArray::FromBytes({7})));
    EXPECT_EQ(box.Text(), "300"); // stays for the user to mend
    // Valid text takes the tint away again, also before leaving.
    box.txtData()->setText("30");
    EXPECT_EQ(Tint(), window);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(BinHexTextBoxTest, SwitchingTypeRedisplaysTheSameBytes) {
    box.SetDataValue(ByteArray::FromBytes({0x41, 0x0F}));
    EXPECT_EQ(box.Text(), "65 15");
    // The bytes are 65 and 15: 41 and 0F in hex, eight digits each in binary, and "A" with a
    // control character in ANSI. An empty type name selects the U8 type.
    const std::pair<QString, QString> views[] = {
        {"Hex", "410F"}, {"Binary", "0100000100001111"}, {"ANSI", "A\x0f"}, {"", "65 15"}};
    for (const auto& [type, text] : views) {
        box.SetDataType(type);
        EXPECT_EQ(box.Text(), text) << type.toStdString();
        EXPECT_EQ(box.cmbDataType()->currentText(), box.DataType());
    }
    // Only the view changed, so no switch may report new data.
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(KVLib::ByteArraysEqual(box.DataValue(), ByteArray::FromBytes({0x41, 0x0F})));
    // An unknown name throws and leaves the former type in force.
    EXPECT_THROW(box.SetDataType("Octal"), AbandonError);
    EXPECT_EQ(box.DataType(), "Integer (U8)");
}

TEST_F(BinHexTextBoxTest, LeavingTheTypeListReportsThenSelects) {
    box.SetDataValue(ByteArray::FromBytes({255}));
    // Choosing an entry does nothing by itself; the box takes it when the list loses focus.
    box.cmbDataType()->setCurrentIndex(2);
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(box.cmbDataType(), &out);
    EXPECT_EQ(typeEvents, QStringList{"Hex"});
    EXPECT_EQ(box.DataType(), "Hex");
    EXPECT_EQ(box.Text(), "FF");
}

// Focus that only passes to a popup (a context menu, the type list's own
// drop-down) or to another window has not left the field.
TEST_F(BinHexTextBoxTest, OnlyFocusThatMovesOnLeavesTheField) {
    const struct {
        Qt::FocusReason reason;
        bool leaves;
    } cases[] = {{Qt::TabFocusReason, true},    {Qt::BacktabFocusReason, true},
                 {Qt::MouseFocusReason, true},  {Qt::ShortcutFocusReason, true},
                 {Qt::PopupFocusReason, false}, {Qt::ActiveWindowFocusReason, false}};
    // Counts up so that each case types a number of its own, which would be reported if the field
    // were left.
    int value = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        changes.clear();
        typeEvents.clear();
        box.SetDataType("Integer (U8)");
        box.txtData()->setText(QString::number(++value));
        QFocusEvent textOut(QEvent::FocusOut, c.reason);
        QCoreApplication::sendEvent(box.txtData(), &textOut);
        EXPECT_EQ(changes.size(), c.leaves ? 1u : 0u);
        // UpperBound is 1 once the single byte has been taken and 0 while the array is empty.
        EXPECT_EQ(box.DataValue().UpperBound(), c.leaves ? 1 : 0);
        // Empties the field, so the next case starts alike whether or not this one took its text.
        box.SetDataValue(ByteArray());

        box.cmbDataType()->setCurrentIndex(2);
        QFocusEvent listOut(QEvent::FocusOut, c.reason);
        QCoreApplication::sendEvent(box.cmbDataType(), &listOut);
        EXPECT_EQ(typeEvents, c.leaves ? QStringList{"Hex"} : QStringList{});
        EXPECT_EQ(box.DataType(), c.leaves ? "Hex" : "Integer (U8)");
    }
}

TEST_F(BinHexTextBoxTest, ContextMenuAndDropDownDoNotLeaveTheField) {
    QWidget window;
    box.setParent(&window);
    QLineEdit next(&window);
    next.move(0, 100);
    window.show();
    window.activateWindow();
    // Activation arrives through window system events, so they are processed for up to 20 rounds.
    // Without an active window the focus changes below would not happen.
    for (int i = 0; i < 20 && !window.isActiveWindow(); ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(window.isActiveWindow());

    box.txtData()->setFocus();
    box.txtData()->setText("1 2");
    QMenu menu;
    menu.addAction(QStringLiteral("Paste"));
    menu.popup(QPoint(10, 10));
    QCoreApplication::processEvents();
    menu.close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(changes.empty()); // still typing
    // Moving on to the list is a real leave, so the text typed before the menu opened is reported
    // now, once.
    box.cmbDataType()->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(changes.size(), 1u);

    box.cmbDataType()->showPopup();
    QCoreApplication::processEvents();
    box.cmbDataType()->hidePopup();
    QCoreApplication::processEvents();
    EXPECT_TRUE(typeEvents.isEmpty());
    next.setFocus();
    QCoreApplication::processEvents();
    // Leaving the list reports its type even when the same one is still selected.
    EXPECT_EQ(typeEvents, QStringList{"Integer (U8)"});
    // A parent widget deletes its children, and box is a member of the fixture, so it must be
    // taken out before window goes.
    box.setParent(nullptr);
}

TEST_F(BinHexTextBoxTest, LayoutGivesTheTextTheRestOfTheWidth) {
    box.show();
    box.resize(300, 80);
    // The height of 80 asked for is not kept: the box takes the height of its text part.
    EXPECT_EQ(box.height(), box.txtData()->height());
    EXPECT_EQ(box.txtData()->width(), 300 - box.cmbDataType()->width());
    EXPECT_EQ(box.cmbDataType()->x(), box.txtData()->width());
    // Narrower than the type list alone, so the text's width stops at 0 instead of going negative.
    box.resize(10, 20);
    EXPECT_EQ(box.txtData()->width(), 0);
}

} // namespace
