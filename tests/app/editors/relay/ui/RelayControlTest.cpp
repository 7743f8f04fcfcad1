/*
 * Works the relay editor's widgets as a user would, with clicks, typed keys and lost focus, and
 * checks that they and the document stay in step. Input goes from a widget to the model, and
 * edits, undo and redo come back as checked buttons, box text and labels. The trip point control
 * serves two pages: it shows the trip point on one and the simulated signal on the other. The last
 * test takes the simulated relay alone and checks its blinking.
 */
#include "app/editors/relay/KVRelayDocument.h"
#include "app/editors/relay/ui/KVRelayControl.h"
#include "app/editors/relay/ui/KVRelayRelay.h"
#include "app/ui/controls/TripPointControl.h"
#include "testkit/qt/EventWait.h"
#include "testkit/qt/QtTestApp.h"
#include "testkit/relay/RelayFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

#include <gtest/gtest.h>

using namespace app;
using testkit::RelayServices;

namespace {

// Sends the focus event straight to the widget. The tests never show a window, so they can't count
// on real focus changes to make a box commit its text.
void Leave(QWidget* part) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(part, &out);
}

// Types over the box's text as a user does, then leaves the box.
void TypeAndLeave(QLineEdit* box, const QString& text) {
    // With everything selected, the first key replaces the old text and the rest add to it. The
    // keys carry only their text, which is what the line edit inserts.
    box->selectAll();
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
    }
    Leave(box);
}

QColor TextColour(QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

// Colours are read from the palette, so nothing has to be painted or shown.
QColor Fill(QWidget* widget) {
    return widget->palette().color(QPalette::Window);
}

// The application object must exist before any widget. The suite setup runs before the first
// fixture is built, and the control is a member of that fixture. The services come before the
// control because it is built from them.
class RelayControlTest : public testing::Test {
protected:
    static void SetUpTestSuite() { testkit::EnsureQApplication(); }
    RelayControlTest() {
        // The editor host hands every packet to the editor.
        QObject::connect(&s.link, &KVCommLink::PacketReceived, &control, &KVRelayControl::ProcessPacket);
        control.resize(306, 345);
    }

    History& history() { return *control.HistoryObject(); }

    RelayServices s;
    KVRelayControl control{s.link, s.ui};
};

// Pair k has its "on" button at 2k and its "off" button at 2k + 1. Relay pair 1 thus uses buttons
// 2 and 3, and as it is off by default, button 3 starts checked.
TEST_F(RelayControlTest, EachOptionPairSetsItsOwnSettingAndFollowsUndo) {
    struct Pair {
        const char* name;
        std::function<QRadioButton*(int)> button;
        std::function<bool(int)> setting;
        int count;
    };
    const Pair pairs[] = {
        {"relay", [&](int i) { return control.OptRelay(i); },
         [&](int k) { return control.Model().settings().relayOn[static_cast<size_t>(k)]; }, 3},
        {"LED", [&](int i) { return control.OptIndicator(i); },
         [&](int k) { return control.Model().settings().indicatorOn[static_cast<size_t>(k)]; }, 2},
    };
    for (const Pair& p : pairs) {
        for (int k = 0; k < p.count; ++k) {
            SCOPED_TRACE(std::string(p.name) + " pair " + std::to_string(k));
            const bool was = p.setting(k);
            ASSERT_EQ(p.button(2 * k)->isChecked(), was);
            ASSERT_EQ(p.button(2 * k + 1)->isChecked(), !was);
            // Each round ends with its change redone, so records pile up and the count has to be
            // taken afresh.
            const int32_t records = history().Length();

            p.button(2 * k + (was ? 0 : 1))->click(); // the state it already has
            EXPECT_EQ(history().Length(), records);
            p.button(2 * k + (was ? 1 : 0))->click();
            EXPECT_EQ(p.setting(k), !was);
            EXPECT_EQ(history().Length(), records + 1);

            history().Undo(false);
            EXPECT_EQ(p.setting(k), was);
            EXPECT_EQ(p.button(2 * k)->isChecked(), was);
            EXPECT_EQ(p.button(2 * k + 1)->isChecked(), !was);
            history().Redo(false);
            EXPECT_EQ(p.button(2 * k + 1)->isChecked(), was);
        }
    }
}

// Typing alone records nothing; leaving the box does. The box is rewritten only when the setting
// changes, so 12.5 turns into 12, but 100.2, which rounds to the 100 already set, stays as typed.
TEST_F(RelayControlTest, TheHysteresisBoxRecordsWhenLeft) {
    QLineEdit* box = control.Hysteresis();
    EXPECT_EQ(box->text(), "0");
    TypeAndLeave(box, "12.5");
    EXPECT_EQ(control.Model().settings().hysteresis, 12);
    EXPECT_EQ(box->text(), "12");
    EXPECT_EQ(history().Length(), 1);

    TypeAndLeave(box, "150");
    EXPECT_EQ(box->text(), "100");
    // Nothing to record: the box keeps what was typed.
    TypeAndLeave(box, "100.2");
    EXPECT_EQ(box->text(), "100.2");
    EXPECT_EQ(history().Length(), 2);
    history().Undo(false);
    EXPECT_EQ(box->text(), "12");
}

// The signal and the trip point are separate values behind one control. Switching pages swaps the
// number shown, 65 for 50, without recording an edit.
TEST_F(RelayControlTest, TheTripPointControlShowsTheSignalOnTheSimulatorPage) {
    TripPointControl* trip = control.TripPoint();
    KVRelayRelay* relay = control.SimulatorRelay();
    trip->SetValue(65);
    Leave(trip->TripPointValue());
    EXPECT_EQ(control.Model().settings().tripPoint, 65);
    EXPECT_EQ(history().Length(), 1);
    EXPECT_EQ(relay->RelayLabel()->text(), "RELAY OFF");

    control.TabStrip()->setCurrentIndex(1);
    // The control itself is never shown, so isVisible() would be false for both pages.
    // isVisibleTo() asks whether the page would show if the control did.
    EXPECT_TRUE(control.SimulatorPage()->isVisibleTo(&control));
    EXPECT_FALSE(control.SettingsPage()->isVisibleTo(&control));
    EXPECT_EQ(trip->TripPointLabel()->text(), "Stick At:");
    EXPECT_EQ(trip->Value(), 50);                        // the signal
    EXPECT_EQ(relay->RelayLabel()->text(), "RELAY OFF"); // 50 is below 65
    trip->SetValue(80);
    Leave(trip->TripPointValue());
    EXPECT_EQ(relay->RelayLabel()->text(), "RELAY ON");
    EXPECT_EQ(history().Length(), 1); // moving the signal records nothing

    history().Undo(false);
    EXPECT_EQ(control.Model().settings().tripPoint, 50);
    // Undo changed the trip point from 65 to 50, but on this page the control keeps showing the
    // signal.
    EXPECT_EQ(trip->Value(), 80);

    control.TabStrip()->setCurrentIndex(0);
    EXPECT_TRUE(control.SettingsPage()->isVisibleTo(&control));
    EXPECT_EQ(trip->TripPointLabel()->text(), "Trip Point:");
    EXPECT_EQ(trip->Value(), 50);
    EXPECT_EQ(relay->RelayLabel()->text(), "RELAY OFF"); // not simulating
}

TEST_F(RelayControlTest, TheStatusLineShowsTheOutcomeOfADeviceCommand) {
    s.relay.answerReads = false;
    s.PlugIn();
    control.ReadButton()->click();
    EXPECT_EQ(control.ProgrammingLabel()->text(), "Read failed!");
    EXPECT_EQ(TextColour(control.ProgrammingLabel()), QColor(255, 0, 0));

    s.relay.answerReads = true;
    control.ProgramButton()->click();
    EXPECT_EQ(control.ProgrammingLabel()->text(), "Programmed.");
    EXPECT_EQ(TextColour(control.ProgrammingLabel()), QColor(0, 0, 0));
    // Button 2 turns relay 1 on, which is a real change, and an edit clears the status line.
    control.OptRelay(2)->click();
    EXPECT_EQ(control.ProgrammingLabel()->text(), "");
}

TEST_F(RelayControlTest, TheSimulatedRelayDrawsItsStateAndBlinksOutsideTheLinkLoops) {
    KVRelayRelay relay(s.link);
    EXPECT_EQ(relay.RelayLabel()->text(), "RELAY OFF");
    EXPECT_EQ(Fill(&relay), QColor(128, 128, 128));
    EXPECT_EQ(Fill(relay.IndicatorPicture()), QColor(0, 0, 0));
    relay.SetRelayOn(true);
    relay.SetIndicatorOn(true);
    EXPECT_EQ(relay.RelayLabel()->text(), "RELAY ON");
    EXPECT_EQ(Fill(&relay), QColor(255, 255, 255));
    EXPECT_EQ(Fill(relay.IndicatorPicture()), QColor(0, 255, 0));

    relay.SetIndicatorBlinking(true);
    EXPECT_TRUE(relay.IndicatorBlinking());
    {
        // Ticks that arrive inside a blocking loop of the link are skipped.
        KVCommLink::BlockingLoop loop(s.link);
        // Four intervals could bring the LED back to where it began, so looking at the end would
        // not be enough. The flag is updated as events run and stays false once the LED has been
        // seen off.
        bool steady = true;
        testkit::ProcessEventsFor(4 * KVRelayRelay::kBlinkIntervalMs,
                                  [&] { steady = steady && relay.IndicatorOn(); });
        EXPECT_TRUE(steady);
    }
    // The blocking loop has ended with its scope, so the next tick may switch the LED off.
    EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return !relay.IndicatorOn(); }));
    EXPECT_FALSE(relay.IndicatorOn());
    EXPECT_EQ(Fill(relay.IndicatorPicture()), QColor(0, 0, 0));
    relay.SetIndicatorBlinking(false);
    EXPECT_FALSE(relay.IndicatorBlinking());
}

} // namespace
