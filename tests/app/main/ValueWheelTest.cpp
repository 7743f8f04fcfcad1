// The mouse wheel changes a list box or slider of the real main window only
// while that control has the focus. Turned over it on the way down a page, the
// wheel leaves the value and the document alone; once the user has chosen
// the control, it changes the value.

#include "app/core/documents/History.h"
#include "app/core/link/KVProductList.h"
#include "app/editors/eeprom/EEPROMDocument.h"
#include "app/editors/eeprom/ui/EEPROMEditorControl.h"
#include "app/editors/eeprom/ui/EEPROMEntryRow.h"
#include "app/editors/relay/ui/KVRelayControl.h"
#include "app/light/editor/ui/KVLightControl.h"
#include "app/main/Editors.h"
#include "app/ui/controls/BinHexTextBox.h"
#include "app/ui/controls/TripPointControl.h"
#include "app/ui/main/MainForm.h"
#include "testkit/app/MainWindowRig.h"
#include "testkit/files/TempFolder.h"
#include "testkit/qt/QtTestApp.h"
#include "tests/app/main/EditorWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace app;

namespace {

using editorwindow::Shown;
using editorwindow::Window;

// One notch of the wheel over the middle of the control, as the window system
// delivers it.
void Wheel(QWidget* control) {
    const QPointF at(control->width() / 2.0, control->height() / 2.0);
    QWheelEvent wheel(at, control->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(control, &wheel);
}

void ShowLastTab(QTabBar* tabs) {
    tabs->setCurrentIndex(tabs->count() - 1);
}

// A value control: how the window starts and shows it, the control, and the
// value it shows.
struct ControlCase {
    const char* name;
    const char* arguments; // %1: the test's folder
    std::function<void(Window&)> prepare;
    std::function<QWidget*(Window&)> control;
    std::function<QString(Window&)> value;
};

void PrintTo(const ControlCase& c, std::ostream* os) {
    *os << c.name;
}

QString TripPointShown(TripPointControl* control) {
    return QString::number(control->Value());
}

const ControlCase kControls[] = {
    {"LightTripPoint", "", [](Window&) {},
     [](Window& w) { return Shown<KVLightControl>(w).TripPoint()->TripPointSlider(); },
     [](Window& w) { return TripPointShown(Shown<KVLightControl>(w).TripPoint()); }},
    {"LightSimulatorStick", "", [](Window& w) { ShowLastTab(Shown<KVLightControl>(w).TabStrip()); },
     [](Window& w) { return Shown<KVLightControl>(w).TripPoint()->TripPointSlider(); },
     [](Window& w) { return TripPointShown(Shown<KVLightControl>(w).TripPoint()); }},
    {"RelayTripPoint", "%1/start.relay", [](Window&) {},
     [](Window& w) { return Shown<KVRelayControl>(w).TripPoint()->TripPointSlider(); },
     [](Window& w) { return TripPointShown(Shown<KVRelayControl>(w).TripPoint()); }},
    {"RelaySimulatorStick", "%1/start.relay",
     [](Window& w) { ShowLastTab(Shown<KVRelayControl>(w).TabStrip()); },
     [](Window& w) { return Shown<KVRelayControl>(w).TripPoint()->TripPointSlider(); },
     [](Window& w) { return TripPointShown(Shown<KVRelayControl>(w).TripPoint()); }},
    {"EEPROMDataType", "-eeprom",
     [](Window& w) { Shown<EEPROMEditorControl>(w).NewVariableButton()->click(); },
     [](Window& w) { return Shown<EEPROMEditorControl>(w).EntryAsControl(1)->ctlContents()->cmbDataType(); },
     [](Window& w) {
         return Shown<EEPROMEditorControl>(w).EntryAsControl(1)->ctlContents()->cmbDataType()->currentText();
     }},
};

class ValueWheelTest : public testing::TestWithParam<ControlCase> {
protected:
    static void SetUpTestSuite() { testkit::EnsureQApplication(); }

    testkit::TempFolder folder{"value-wheel"};
};

TEST_P(ValueWheelTest, TheWheelChangesAControlOnlyWhileItHasTheFocus) {
    const ControlCase& c = GetParam();
    QString commandLine = QString::fromLatin1(c.arguments);
    commandLine.replace(QLatin1String("%1"), QString::fromStdString(folder.Path()));
    Window w(QString::fromStdString(folder.File("registry")), commandLine);
    w.form->Initialize(w.parsed.documentPath);
    w.form->resize(900, 640);
    w.form->show();
    w.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.form.get()));
    c.prepare(w);
    QWidget* control = c.control(w);
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->isVisible());
    w.form->setFocus();
    QCoreApplication::processEvents();
    const QString before = c.value(w);
    const int32_t records = w.Document().Length();

    // Passing over it: nothing changes, nothing is recorded.
    Wheel(control);
    QCoreApplication::processEvents();
    EXPECT_FALSE(control->hasFocus());
    w.form->UI()->CommitPendingEntry();
    EXPECT_EQ(c.value(w), before);
    EXPECT_EQ(w.Document().Length(), records);

    // Chosen by the user: the wheel changes it.
    control->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(control->hasFocus());
    Wheel(control);
    EXPECT_NE(c.value(w), before);
}

INSTANTIATE_TEST_SUITE_P(Table, ValueWheelTest, testing::ValuesIn(kControls),
                         [](const testing::TestParamInfo<ControlCase>& info) { return info.param.name; });

} // namespace
