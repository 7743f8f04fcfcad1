/*
 * Runs the Qt user interface on real widgets: the override cursor, modal message boxes and system
 * colours looked up in the application palette. A modal box blocks its caller, so an answer is
 * armed as a zero-delay timer before the call. The box's own event loop then fires the timer,
 * which records the contents and clicks a button. The application object is created before the
 * first test body runs.
 */
#include "app/ui/QtUi.h"
#include "app/core/base/KVLib.h"
#include "app/ui/SystemColors.h"
#include "testkit/qt/QtTestApp.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kvapp;

namespace {

class QtUiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testkit::EnsureQApplication(); }
};

TEST_F(QtUiTest, BusyCursorIsSetOnceAndClearedOnce) {
    QtUi ui;
    ui.SetBusyCursor(true);
    // Qt stacks override cursors, so a second push would survive the single restore below. The
    // repeated call must therefore add nothing.
    ui.SetBusyCursor(true);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    ui.SetBusyCursor(false);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ui.SetBusyCursor(false);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Clicks the given button of the box that opens next and records what it showed.
struct BoxAnswer {
    QMessageBox::StandardButton click;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    Qt::TextFormat format = Qt::AutoText;
    void Arm() {
        // The lambda keeps a pointer to this object, which must stay alive until the timer has
        // fired.
        QTimer::singleShot(0, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            format = box->textFormat();
            defaultButton = box->standardButton(box->defaultButton());
            // The click ends the box, so everything to be recorded is read before it.
            box->button(click)->click();
        });
    }
};

TEST_F(QtUiTest, MessageBoxesShowTitleIconAndButtons) {
    QtUi ui;
    BoxAnswer answer{QMessageBox::No, {}, {}};
    answer.Arm();
    // The last argument counts buttons from zero: 1 makes No the default of Yes, No and Cancel.
    EXPECT_EQ(ui.MessageBox("Save changes to <b>x</b>?", "KVLink", MessageIcon::Exclamation,
                            MessageButtons::YesNoCancel, 1),
              MessageResult::No);
    EXPECT_EQ(answer.title, "KVLink");
    EXPECT_EQ(answer.text, "Save changes to <b>x</b>?");
    // Plain text shows the <b> in a document name literally instead of as bold type.
    EXPECT_EQ(answer.format, Qt::PlainText);
    EXPECT_EQ(answer.icon, QMessageBox::Warning);
    EXPECT_EQ(answer.defaultButton, QMessageBox::No);

    BoxAnswer retry{QMessageBox::Retry, {}, {}};
    retry.Arm();
    EXPECT_EQ(ui.MessageBox("Port busy", "Error", MessageIcon::Critical, MessageButtons::AbortRetryIgnore),
              MessageResult::Retry);
    EXPECT_EQ(retry.icon, QMessageBox::Critical);
}

TEST_F(QtUiTest, SystemColoursTranslateThroughThePalette) {
    const QColor base = QGuiApplication::palette().color(QPalette::Base);
    EXPECT_EQ(TranslateColor(kColorWindow), RgbValueFromColor(base));
    // A plain colour value is no palette lookup and comes back unchanged.
    EXPECT_EQ(TranslateColor(0x00123456), 0x00123456u);
    EXPECT_EQ(RgbValueFromColor(ColorFromRgbValue(0x00123456)), 0x00123456u);
    EXPECT_EQ(BlendSystemColor(0x00FFFFFF, 0x000000FF), KVLib::BlendColors(0x00FFFFFF, 0x000000FF));
}

} // namespace
