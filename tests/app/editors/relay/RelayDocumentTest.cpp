/*
 * Runs the relay document against fake services and a fake display, and checks its settings,
 * history, status, boxes and beeps. Edits become history records; Program turns the settings into
 * device bytes, and a read turns device bytes into a new document. The simulator tests feed a
 * signal to the model and look at the display, whose state carries over from step to step, so the
 * order of calls matters there. Files live in the fake services, so tests can save, reopen or
 * hand-write them.
 */
#include "app/core/base/bytes/KVBuffer.h"
#include "app/editors/relay/KVRelayDocument.h"
#include "app/editors/relay/KVRelayImage.h"
#include "testkit/relay/RelayFixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace app;
using testkit::DisplayState;
using testkit::FakeDisplay;
using testkit::Line;
using testkit::RelayServices;
using testkit::RelayText;

namespace {

const DisplayState kAbove{true, true, false}; // the defaults' LED and relay above the trip point
// The flags are LED on, relay on and LED blinking. The defaults keep LED and relay off below the
// trip point, so this equals kOff; the two names only tell a low signal from no simulation.
const DisplayState kBelow{false, false, false};
const DisplayState kOff{false, false, false};

KVBuffer Image(std::vector<uint8_t> bytes) {
    KVBuffer image;
    for (uint8_t b : bytes)
        image.Append(b);
    return image;
}

// Each test starts from the defaults: trip point 50, hysteresis 0, and LED and relay on in state 0
// alone. State 0 is a signal at or above the trip point, 1 is below it, and 2 is loss of signal,
// which the relay has but the LED lacks.
class RelayDocumentTest : public testing::Test {
protected:
    RelayDocumentTest() : model(s.link, s.ui, display) {
        // The editor host hands every packet to the editor.
        QObject::connect(&s.link, &KVCommLink::PacketReceived, &model, &KVRelayDocument::ProcessPacket);
    }

    // The document's record lines, as a save writes them (header first).
    std::vector<Line> SavedLines() {
        // The path answers the save dialog, so it has to be queued before the save runs. A second
        // save in one test replaces the first.
        s.ui.saveAnswers.push_back(QStringLiteral("/docs/saved.relay"));
        EXPECT_TRUE(model.history().SaveHistoryAs());
        return s.api.files["/docs/saved.relay"];
    }

    void ExpectStatus(const char* text, bool error) {
        EXPECT_EQ(model.status(), text);
        EXPECT_EQ(model.statusIsError(), error);
    }

    // The model is built from references to the two members before it, so it must come last: it is
    // then built after them and destroyed first.
    RelayServices s;
    FakeDisplay display;
    KVRelayDocument model;
};

TEST_F(RelayDocumentTest, EditsBecomeRecordsOnlyWhenTheyChangeSomething) {
    model.ChooseRelay(1, true);
    model.ChooseRelay(1, true);
    model.ChooseRelay(0, true); // already on
    model.ChooseIndicator(0, false);
    model.CommitTripPoint(65);
    model.CommitTripPoint(65);
    EXPECT_TRUE(model.history().SaveDirty());
    EXPECT_EQ(model.settings().tripPoint, 65);

    // The header's second field counts the records and the third says how many are applied, here 3
    // of 3. A record holds index, setting, old text and new text, with off stored as empty text.
    // Six edits gave three records, as the repeated values added none.
    EXPECT_EQ(SavedLines(), (std::vector<Line>{{u"KVRelay", u"3", u"3", u"0", u"1"},
                                               RelayText(u"1", u"Relay", u"", u"ON"),
                                               RelayText(u"0", u"Indicator", u"ON", u""),
                                               RelayText(u"0", u"Trip Point", u"50", u"65")}));
    for (int i = 0; i < 3; ++i)
        model.history().Undo(false);
    EXPECT_EQ(model.settings(), KVRelaySettings());
}

// The rows share one document, so each starts from the value the last one left. Text is read as a
// number, held to 0..100 and rounded with halves to even before it is compared: 14.2 becomes 14,
// which is already set, so nothing is recorded.
TEST_F(RelayDocumentTest, HysteresisEntriesAreHeldToTheRangeAndRounded) {
    const struct {
        const char* typed;
        int32_t value;
        bool recorded;
    } steps[] = {
        {"abc", 0, false}, // already 0
        {"150", 100, true}, {"-5", 0, true},     {"-5", 0, false}, {"12.5", 12, true},
        {"13.5", 14, true}, {"14.2", 14, false}, {"abc", 0, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.typed);
        const int32_t before = model.history().Length();
        model.EnterHysteresis(step.typed);
        EXPECT_EQ(model.settings().hysteresis, step.value);
        EXPECT_EQ(model.history().Length(), before + (step.recorded ? 1 : 0));
    }
}

TEST_F(RelayDocumentTest, ProgramWritesTheSevenByteImage) {
    model.CommitTripPoint(70);
    model.ChooseRelay(1, true);
    s.PlugIn();

    model.Program();
    // 70 percent becomes 178; then come the LED flags 1 and 0 and the relay flags 1, 1 and 0. The
    // eighth byte is compared too, to show that the write stops after seven.
    EXPECT_EQ(std::vector<uint8_t>(s.relay.eeprom.begin(), s.relay.eeprom.begin() + 8),
              (std::vector<uint8_t>{178, 0, 1, 0, 1, 1, 0, 0xFF}));
    // One data byte a request, as the engine writes by default.
    EXPECT_EQ(s.relay.writes.size(), 7u);
    ExpectStatus("Programmed.", false);
    EXPECT_EQ(s.ui.beeps, std::vector<BeepKind>{BeepKind::Default});
    EXPECT_TRUE(s.ui.boxes.empty());
    EXPECT_FALSE(s.ui.busy);
    EXPECT_FALSE(s.link.MaintainConnection()); // let go again: no hellos while the editor shows

    // The next edit clears the status line.
    model.ChooseIndicator(1, true);
    ExpectStatus("", false);
}

// The new document starts from the defaults and gets one applied record for each setting where the
// device differs, in byte order. In the second image LED 0 and relay 1 match the defaults, so they
// have no record. Records made by a read don't count as unsaved changes.
TEST_F(RelayDocumentTest, ReadSettingsStartsANewDocumentOfTheDeviceDepartures) {
    const struct {
        const char* name;
        std::vector<uint8_t> image;
        std::vector<Line> records;
    } cases[] = {
        {"the defaults", {127, 0, 1, 0, 1, 0, 0}, {}},
        {"every setting changed",
         {255, 255, 1, 1, 0, 0, 1},
         {RelayText(u"0", u"Trip Point", u"50", u"100"), RelayText(u"0", u"Hysteresis", u"0", u"100"),
          RelayText(u"1", u"Indicator", u"", u"ON"), RelayText(u"0", u"Relay", u"ON", u""),
          RelayText(u"2", u"Relay", u"", u"ON")}},
    };
    s.PlugIn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.ui.boxes.clear();
        s.ui.beeps.clear();
        // An unsaved edit: the user lets it go.
        model.ChooseRelay(1, true);
        s.ui.boxAnswers = {MessageResult::No};
        std::copy(c.image.begin(), c.image.end(), s.relay.eeprom.begin());

        model.ReadSettings();
        ASSERT_EQ(s.ui.boxes.size(), 1u);
        EXPECT_EQ(s.ui.boxes[0].text, "Changes have been made. Would you like to save them?");
        EXPECT_FALSE(s.ui.boxes[0].busyWhenShown);
        // The discarded edit to relay 1 would show here as a 1 in the sixth byte, where both
        // images have 0.
        EXPECT_EQ(KVRelayImage::Encode(model.settings()).ToString(), Image(c.image).ToString());
        EXPECT_FALSE(model.history().SaveDirty());
        // In the second round the document had a path from the save that ended the first, so this
        // shows that a read drops it.
        EXPECT_TRUE(model.history().savePath().isEmpty());
        ExpectStatus("Settings read.", false);
        EXPECT_EQ(s.ui.beeps, std::vector<BeepKind>{BeepKind::Default});
        EXPECT_FALSE(s.ui.busy);

        std::vector<Line> expected{{u"KVRelay", QString::number(c.records.size()).toStdU16String(),
                                    QString::number(c.records.size()).toStdU16String(), u"0", u"1"}};
        expected.insert(expected.end(), c.records.begin(), c.records.end());
        EXPECT_EQ(SavedLines(), expected);
    }
}

// The old document is given up before the length is checked. A six-byte image therefore doesn't
// bring back the trip point of 80: the user is left with defaults and no records.
TEST_F(RelayDocumentTest, AnImageOfAnotherLengthLeavesANewDocumentOfDefaults) {
    model.CommitTripPoint(80);
    s.ui.boxAnswers = {MessageResult::No};

    EXPECT_FALSE(model.FromEEPROMImage(Image({255, 255, 1, 1, 0, 0})));
    ASSERT_EQ(s.ui.boxes.size(), 2u);
    EXPECT_EQ(s.ui.boxes[1].text, "Buffer is 6 bytes.");
    EXPECT_EQ(s.ui.boxes[1].title, "Error");
    EXPECT_EQ(s.ui.boxes[1].icon, MessageIcon::Exclamation);
    EXPECT_EQ(model.settings(), KVRelaySettings());
    EXPECT_EQ(model.history().Length(), 0);
    ExpectStatus("", false);
}

// The device is plugged in and would answer, so the Cancel alone stops the read. It counts as
// neither success nor failure, hence no status and no beep.
TEST_F(RelayDocumentTest, KeepingTheOpenDocumentCancelsTheRead) {
    model.CommitTripPoint(80);
    s.ui.boxAnswers = {MessageResult::Cancel};
    s.PlugIn();

    model.ReadSettings();
    EXPECT_EQ(model.settings().tripPoint, 80);
    EXPECT_EQ(model.history().Length(), 1);
    EXPECT_TRUE(model.history().SaveDirty());
    ExpectStatus("", false);
    EXPECT_TRUE(s.ui.beeps.empty());
}

// Without an adapter the command ends with a box alone, with no status and no beep. With one, a
// silent device also brings a failure status and the exclamation beep. Program needs answers too,
// because it reads the EEPROM back to verify it, and so it shows two boxes.
TEST_F(RelayDocumentTest, DeviceFailuresShowTheEngineMessageThenTheStatus) {
    const struct {
        const char* name;
        bool plugIn;
        bool answerReads;
        void (KVRelayDocument::*command)();
        QStringList boxes;
        const char* status;
    } cases[] = {
        {"no adapter", false, true, &KVRelayDocument::Program, {"No KVLink is connected."}, ""},
        {"read unanswered", true, false, &KVRelayDocument::ReadSettings, {"Read timed out."}, "Read failed!"},
        {"write not verified",
         true,
         false,
         &KVRelayDocument::Program,
         {"Read timed out.", "Couldn't read back the EEPROM to verify it."},
         "Programming failed!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RelayServices services;
        FakeDisplay shown;
        KVRelayDocument editor(services.link, services.ui, shown);
        QObject::connect(&services.link, &KVCommLink::PacketReceived, &editor,
                         &KVRelayDocument::ProcessPacket);
        services.relay.answerReads = c.answerReads;
        if (c.plugIn)
            services.PlugIn();

        (editor.*c.command)();
        QStringList shownBoxes;
        for (const auto& box : services.ui.boxes) {
            shownBoxes << box.text;
            EXPECT_FALSE(box.busyWhenShown);
        }
        EXPECT_EQ(shownBoxes, c.boxes);
        EXPECT_EQ(editor.status(), c.status);
        // The expected status text also decides the error flag and the beep, as the three go
        // together.
        const bool failed = *c.status != '\0';
        EXPECT_EQ(editor.statusIsError(), failed);
        EXPECT_EQ(services.ui.beeps,
                  failed ? std::vector<BeepKind>{BeepKind::Exclamation} : std::vector<BeepKind>{});
        EXPECT_EQ(editor.settings(), KVRelaySettings()); // the document is untouched
        EXPECT_EQ(editor.history().Length(), 0);
        EXPECT_FALSE(services.ui.busy);
    }
}

// Trip point 50 with hysteresis 10 gives a band from 40 to 60. The switch turns on at 60 and off
// at 39, and in between it keeps its state: a signal of 45 shows below on the way up but above on
// the way down. Going to 39 first gives the climb a known start.
TEST_F(RelayDocumentTest, TheSimulatorSwitchesAtTheEdgesOfTheBand) {
    model.EnterHysteresis("10");
    EXPECT_EQ(display.state, kOff); // only the simulator page drives the switch
    model.SetSimulating(true);
    EXPECT_EQ(display.state, kAbove); // 50 is the trip point itself

    model.ChangeTripPoint(39);
    ASSERT_EQ(display.state, kBelow);
    for (int32_t signal = 45; signal <= 59; ++signal) {
        model.ChangeTripPoint(signal);
        EXPECT_EQ(display.state, kBelow) << signal;
    }
    model.ChangeTripPoint(60);
    EXPECT_EQ(display.state, kAbove);
    for (int32_t signal = 59; signal >= 40; --signal) {
        model.ChangeTripPoint(signal);
        EXPECT_EQ(display.state, kAbove) << signal;
    }
    model.ChangeTripPoint(39);
    EXPECT_EQ(display.state, kBelow);
    // While simulating the control moves the signal, not the trip point.
    model.CommitTripPoint(39);
    EXPECT_EQ(model.settings().tripPoint, 50);
    EXPECT_EQ(model.history().Length(), 1);
}

// The band counts only while the signal moves. Entering the simulator compares the signal with the
// trip point alone, so 55, held as below a moment before, shows as above. The signal survives
// leaving the simulator.
TEST_F(RelayDocumentTest, EnteringTheSimulatorOrEditingSwitchesAtOnce) {
    model.EnterHysteresis("10");
    model.SetSimulating(true);
    model.ChangeTripPoint(30);
    model.ChangeTripPoint(55); // inside the band: still below
    ASSERT_EQ(display.state, kBelow);
    model.SetSimulating(false);
    EXPECT_EQ(display.state, kOff);
    model.SetSimulating(true);
    EXPECT_EQ(display.state, kAbove);

    model.ChangeTripPoint(45);
    ASSERT_EQ(display.state, kAbove);
    // An edit (and its undo) shows the switch without the band.
    model.ChooseIndicator(1, true);
    // 45 is under 50, so the edit drops the switch to its below state: LED 1 was just turned on,
    // relay 1 is still off.
    EXPECT_EQ(display.state, (DisplayState{true, false, false}));
    model.history().Undo(false);
    EXPECT_EQ(display.state, kBelow);
}

TEST_F(RelayDocumentTest, LossOfSignalBlinksTheLedAndSetsItsRelayState) {
    model.ChooseRelay(2, true);
    model.SetSimulating(true);
    model.ChangeTripPoint(20);
    ASSERT_EQ(display.state, kBelow);

    model.SetLossOfSignal(true);
    EXPECT_EQ(display.state, (DisplayState{false, true, true}));
    display.state.indicatorOn = true; // as a blink left it
    // With no hysteresis yet, 20 is plainly below 50, so LED and relay are set anew and the blink
    // leaves no trace.
    model.SetLossOfSignal(false);
    EXPECT_EQ(display.state, kBelow);

    // Now 45 lies inside the band and decides nothing. Ending the loss only stops the blinking,
    // and the relay also keeps its loss-of-signal state.
    model.EnterHysteresis("10");
    model.ChangeTripPoint(45);
    model.SetLossOfSignal(true);
    display.state.indicatorOn = true;
    model.SetLossOfSignal(false);
    // Inside the band the blink's last state stays.
    EXPECT_EQ(display.state, (DisplayState{true, true, false}));
}

// The defaults are put back between save and open, so the settings compared at the end can only
// come from the file.
TEST_F(RelayDocumentTest, ADocumentReopensWithItsSettings) {
    model.CommitTripPoint(30);
    model.EnterHysteresis("5");
    model.ChooseRelay(2, true);
    model.ChooseIndicator(0, false);
    const KVRelaySettings edited = model.settings();
    SavedLines();
    ASSERT_TRUE(model.history().NewHistory());
    ASSERT_EQ(model.settings(), KVRelaySettings());

    ASSERT_TRUE(model.history().OpenHistory(QStringLiteral("/docs/saved.relay")));
    EXPECT_EQ(model.settings(), edited);
    EXPECT_FALSE(model.history().SaveDirty());
}

// Each file holds one applied record. Relay takes indexes 0 to 2 and Indicator 0 to 1; any other
// index here fails the open, as do a missing field and a name in the wrong case. A trip point over
// 100 and an unknown setting name still open, so code that uses the settings can't rely on 0..100.
TEST_F(RelayDocumentTest, HandMadeDocuments) {
    const Line header{u"KVRelay", u"1", u"1", u"0", u"1"};
    const struct {
        const char* name;
        Line record;
        const char* failure; // empty: opens
    } cases[] = {
        {"relay index beyond loss of signal", RelayText(u"3", u"Relay", u"", u"ON"),
         "Can't understand the file format (deserialization error)."},
        {"negative relay index", RelayText(u"-1", u"Relay", u"", u"ON"),
         "Can't understand the file format (deserialization error)."},
        {"LED index at loss of signal", RelayText(u"2", u"Indicator", u"", u"ON"),
         "Can't understand the file format (deserialization error)."},
        {"three fields",
         {u"KVRelayText", u"0", u"Relay", u""},
         "Can't understand the file format (deserialization error)."},
        {"record name in another case",
         {u"kvrelaytext", u"0", u"Relay", u"ON", u""},
         "Can't understand the file format (unrecognized prefix)."},
        {"trip point beyond 100", RelayText(u"0", u"Trip Point", u"50", u"150"), ""},
        {"a setting this editor does not know", RelayText(u"0", u"Colour", u"", u"red"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.api.files["/docs/hand.relay"] = {header, c.record};
        s.ui.boxes.clear();
        const bool opened = model.history().OpenHistory(QStringLiteral("/docs/hand.relay"));
        EXPECT_EQ(opened, *c.failure == '\0');
        if (!opened) {
            ASSERT_EQ(s.ui.boxes.size(), 1u);
            EXPECT_EQ(s.ui.boxes[0].text, c.failure);
        }
    }
    // The last one opened; the one before it was held to a byte when programmed.
    s.api.files["/docs/hand.relay"] = {header, RelayText(u"0", u"Trip Point", u"50", u"150")};
    ASSERT_TRUE(model.history().OpenHistory(QStringLiteral("/docs/hand.relay")));
    EXPECT_EQ(model.settings().tripPoint, 150);
    s.PlugIn();
    model.Program();
    // 150 percent would scale to about 382; cut to its low byte, that would be 126.
    EXPECT_EQ(s.relay.eeprom[0], 255);
    ExpectStatus("Programmed.", false);
}

// The header says 0 of 1 records are applied, so the record waits as a redo. In the trip point
// case it claims to replace 30 while the document holds 50: redo sets 40, and undo must go back to
// 50, not to the stored 30.
TEST_F(RelayDocumentTest, CheckingTheRedoTailChangesNothing) {
    // A redo tail whose stored old texts are not what its redo replaces (a
    // document made elsewhere): checking it on open leaves the defaults.
    const struct {
        const char* name;
        Line record;
    } cases[] = {
        {"trip point", RelayText(u"0", u"Trip Point", u"30", u"40")},
        {"hysteresis", RelayText(u"0", u"Hysteresis", u"9", u"4")},
        {"relay", RelayText(u"1", u"Relay", u"ON", u"")},
        {"indicator", RelayText(u"0", u"Indicator", u"", u"ON")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.api.files["/docs/tail.relay"] = {{u"KVRelay", u"1", u"0", u"0", u"1"}, c.record};
        ASSERT_TRUE(model.history().OpenHistory(QStringLiteral("/docs/tail.relay")));
        EXPECT_EQ(model.settings(), KVRelaySettings());
        model.history().Redo(false);
        model.history().Undo(false);
        EXPECT_EQ(model.settings(), KVRelaySettings()) << "undo puts back what the redo replaced";
        s.ui.boxAnswers = {MessageResult::No};
    }
}

} // namespace
