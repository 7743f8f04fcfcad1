/*
 * Tests the text box that edits a byte array as ANSI, binary, hex or decimal text. Typing changes
 * just the text and its tint; the bytes are taken over, and DataValueChanged raised, when the text
 * field loses focus with valid text that means different bytes. Switching the type rewrites the
 * text from the stored bytes and leaves them alone. The fixture collects both signals in lists, so
 * a test can also prove that no event came.
 */
#include "app/ui/BinHexTextBox.h"
#include "QtTestApp.h"
#include "app/core/KVDebug.h"
#include "app/core/KVLib.h"
#include "app/ui/SystemColors.h"
#include "testkit/ui/RecordingUi.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace kvapp;

namespace {

class BinHexTextBoxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { kvtest::EnsureQApplication(); }
    void SetUp() override {
        // KVDebug holds the attached UI globally, so TearDown detaches it before the ui member is
        // destroyed.
        KVDebug::Attach(&ui, nullptr);
        QObject::connect(&box, &BinHexTextBox::DataValueChanged,
                         [this](ByteArray& b) { changes.push_back(b); });
        QObject::connect(&box, &BinHexTextBox::DataTypeChanged,
                         [this](const QString& s) { typeEvents << s; });
    }
    void TearDown() override { KVDebug::Attach(nullptr, nullptr); }

    // The user types text and leaves the box.
    void TypeAndLeave(const QString& text) {
        box.txtData()->setText(text);
        // The focus event is sent by hand, as the box need not be shown or own the real focus.
        // Setting the text alone would not commit it.
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(box.txtData(), &out);
    }
    // The background colour of the text field is where invalid input shows.
    QColor Tint() const { return box.txtData()->palette().color(QPalette::Base); }

    kvtest::RecordingUi ui;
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
    TypeAndLeave("1  2 255 "); // same bytes: no event
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(BinHexTextBoxTest, InvalidTextIsTintedAndChangesNothing) {
    // Setting the value from code raises no event; the empty changes list further down relies on
    // that.
    box.SetDataValue(ByteArray::FromBytes({7}));
    const QColor window = Tint();
    // 300 is above 255 and does not fit a U8.
    box.txtData()->setText("300");
    EXPECT_FALSE(box.TextIsValid());
    EXPECT_EQ(RgbValueFromColor(Tint()), BlendSystemColor(kColorWindow, 0x0000FF));
    EXPECT_NE(Tint(), window);
    // Leaving with invalid text keeps the old bytes, here the 7, and raises nothing.
    TypeAndLeave("300");
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(KVLib::ByteArraysEqual(box.DataValue(), ByteArray::FromBytes({7})));
    EXPECT_EQ(box.Text(), "300"); // stays for the user to mend
    box.txtData()->setText("30");
    // The tint follows the text as it changes; the field does not have to be left first.
    EXPECT_EQ(Tint(), window);
    // A typing mistake is ordinary input, so no message box may appear.
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(BinHexTextBoxTest, SwitchingTypeRedisplaysTheSameBytes) {
    box.SetDataValue(ByteArray::FromBytes({0x41, 0x0F}));
    EXPECT_EQ(box.Text(), "65 15");
    // The same two bytes in each form: 0x41 is 65, 01000001 and the letter A, and 0x0F is 15,
    // 00001111 and a control character. The empty name selects the default, Integer (U8).
    const std::pair<QString, QString> views[] = {
        {"Hex", "410F"}, {"Binary", "0100000100001111"}, {"ANSI", "A\x0f"}, {"", "65 15"}};
    for (const auto& [type, text] : views) {
        box.SetDataType(type);
        EXPECT_EQ(box.Text(), text) << type.toStdString();
        EXPECT_EQ(box.cmbDataType()->currentText(), box.DataType());
    }
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(KVLib::ByteArraysEqual(box.DataValue(), ByteArray::FromBytes({0x41, 0x0F})));
    // An unknown type is refused before anything changes, so the type chosen last in the loop
    // remains.
    EXPECT_THROW(box.SetDataType("Octal"), AbandonError);
    EXPECT_EQ(box.DataType(), "Integer (U8)");
}

TEST_F(BinHexTextBoxTest, LeavingTheTypeListReportsThenSelects) {
    box.SetDataValue(ByteArray::FromBytes({255}));
    // Index 2 is Hex in the list order. Picking it is not enough; the type takes effect when the
    // list loses focus.
    box.cmbDataType()->setCurrentIndex(2);
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(box.cmbDataType(), &out);
    EXPECT_EQ(typeEvents, QStringList{"Hex"});
    EXPECT_EQ(box.DataType(), "Hex");
    // The stored 255 is shown again as FF.
    EXPECT_EQ(box.Text(), "FF");
}

TEST_F(BinHexTextBoxTest, LayoutGivesTheTextTheRestOfTheWidth) {
    box.show();
    box.resize(300, 80);
    // The requested height of 80 is not kept: the control takes the height of its text field.
    EXPECT_EQ(box.height(), box.txtData()->height());
    EXPECT_EQ(box.txtData()->width(), 300 - box.cmbDataType()->width());
    EXPECT_EQ(box.cmbDataType()->x(), box.txtData()->width());
    // With less room than the type list needs, the text width stops at 0 instead of going
    // negative.
    box.resize(10, 20);
    EXPECT_EQ(box.txtData()->width(), 0);
}

} // namespace
