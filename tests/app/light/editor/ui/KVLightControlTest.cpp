// The light editor offscreen: its segment commands and clipboard, the
// settings panel's entries, the views, the switch question and the packets.

#include "tests/app/light/editor/ui/LightControlFixture.h"

#include "app/core/base/uiseam/Messenger.h"
#include "app/core/base/uiseam/Twips.h"
#include "app/core/link/KVPacket.h"
#include "app/light/changes/KVLightUndoableTextChange.h"
#include "app/light/changes/KVLightUndoableTrackChange.h"
#include "app/light/ui/KVLightElementPanel.h"
#include "app/light/ui/KVLightTrackElement.h"
#include "app/ui/controls/TripPointControl.h"
#include "testkit/qt/TextFit.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

namespace lighteditortest {
namespace {

using app::MessageResult;

// Drives a whole light editor through its buttons, boxes, tabs and clipboard, then compares three
// things: the program it edits, the length of its history and what the widgets show. An edit goes
// from a widget into a recorded change, which alters the program, and undo takes the same path
// back to program and widgets. Each fixture test starts with a fresh editor on the first tab, and
// tracks filled directly through the program leave the history empty, so history lengths count
// only the edits made by the test. Tests of the switch question use Undo(false) and script the
// answers beforehand.
TEST_F(LightControlTest, TabsGiveTheActiveChannelAndTheView) {
    const struct {
        int32_t tab;
        const char* caption;
        int32_t active;
        bool transmitter;
        app::LightView view;
    } cases[] = {
        {1, "Channel 1", 1, false, app::LightView::Channel},
        {6, "Channel 6", 6, false, app::LightView::Channel},
        {7, "All Channels", 0, false, app::LightView::AllChannels},
        {8, "Transmitter", 0, true, app::LightView::Transmitter},
        {9, "Simulator", 0, false, app::LightView::Simulator},
    };
    EXPECT_EQ(editor->TabStrip()->count(), 9);
    EXPECT_EQ(editor->ActiveChannel(), 1); // the first tab at creation
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        ShowTab(c.tab);
        // SelectTab counts from 1 but the tab strip counts from 0, hence the minus one.
        EXPECT_EQ(editor->TabStrip()->tabText(c.tab - 1), QString::fromLatin1(c.caption));
        EXPECT_EQ(editor->ActiveChannel(), c.active);
        EXPECT_EQ(editor->IsEditingTransmitter(), c.transmitter);
        EXPECT_EQ(editor->CurrentView(), c.view);
        // This relies on the order of the LightView values: the two views with tracks must come
        // before the transmitter and the simulator.
        EXPECT_EQ(editor->Tracks()->isVisible(), c.view <= app::LightView::AllChannels);
        EXPECT_EQ(editor->TransmitterFrame()->isVisible(), c.transmitter);
        EXPECT_EQ(editor->SimulatorView()->isVisible(), c.view == app::LightView::Simulator);
        // The options belong to one channel, so they show only while a channel is active; "All
        // Channels" has active channel 0 and hides them.
        EXPECT_EQ(editor->OptionsFrame()->isVisible(), c.active != 0);
        EXPECT_EQ(editor->AddButton()->isEnabled(), c.view <= app::LightView::AllChannels);
    }
    EXPECT_EQ(editor->ProductName(), QStringLiteral("KVLight"));
}

TEST_F(LightControlTest, AddOnAnEmptyTrackMakesTheDefaultSegmentAndSelectsIt) {
    // Track 1 stands for the tracks with brightness levels and track 9 for the binary ones, whose
    // default segment starts at 0 instead of 50.
    for (const int32_t t : {1, 9}) {
        SCOPED_TRACE(t);
        // Only the track is selected, no segment, so there is nothing to copy and the add must use
        // its defaults.
        Select(t);
        editor->AddButton()->click();
        ASSERT_EQ(Program().Track(t).GetTrackCount(), 1);
        const app::LightSegment& s = Program().Track(t).GetTrack(1);
        EXPECT_EQ(s.brightness(), t == 9 ? 0 : 50);
        EXPECT_EQ(s.brightness2(), 0);
        EXPECT_EQ(s.functionCode(), QString());
        EXPECT_DOUBLE_EQ(s.time(), 1.0);
        EXPECT_EQ(Track(t)->SelectedIndex(), 1);
    }
    EXPECT_EQ(History().Length(), 2);
}

TEST_F(LightControlTest, InsertAndAddCopyTheSelectedSegment) {
    Fill(1, 5);
    Select(1, 3);
    ASSERT_TRUE(editor->InsertButton()->isEnabled());
    editor->InsertButton()->click();
    EXPECT_EQ(Levels(1), (std::vector<int32_t>{10, 20, 30, 30, 40, 50}));
    // The copy and its source are alike, so the levels cannot tell them apart; what counts is that
    // the selection is at index 3 after the insert.
    EXPECT_EQ(Track(1)->SelectedIndex(), 3);

    Select(1, 2);
    // Unlike insert, add puts the copy at the end of the track: segment 2 turns up again as
    // segment 7 and becomes the selection.
    editor->AddButton()->click();
    EXPECT_EQ(Levels(1), (std::vector<int32_t>{10, 20, 30, 30, 40, 50, 20}));
    EXPECT_EQ(Track(1)->SelectedIndex(), 7);
    // Fill gives segment i a time of 0.1 * i, so 0.2 proves that the time was copied from segment
    // 2 along with its level.
    EXPECT_DOUBLE_EQ(Program().Track(1).GetTrack(7).time(), 0.2);

    EXPECT_EQ(History().Length(), 2);
    // Undo runs newest first: the added 20 goes, then the inserted 30, which leaves the five
    // segments that Fill made.
    History().Undo(true);
    History().Undo(true);
    EXPECT_EQ(Levels(1), (std::vector<int32_t>{10, 20, 30, 40, 50}));
}

TEST_F(LightControlTest, DeleteSelectsTheSegmentThatTookThePlace) {
    const struct {
        int32_t from, to;
        std::vector<int32_t> left;
        // The index expected after the delete. Removing 2..3 of five moves 40 to index 2, which is
        // selected; removing 4..5 leaves nothing at 4, so the new last segment, 3, is taken; an
        // emptied track gives 0.
        int32_t selected;
    } cases[] = {
        {2, 3, {10, 40, 50}, 2},
        {4, 5, {10, 20, 30}, 3},
        {1, 5, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << ".." << c.to);
        Fill(3, 5);
        Select(3, c.from);
        Track(3)->SelectRangeTo(c.to);
        editor->DeleteButton()->click();
        EXPECT_EQ(Levels(3), c.left);
        EXPECT_EQ(Track(3)->SelectedIndex(), c.selected);
        // A group delete is one step.
        History().Undo(true);
        EXPECT_EQ(Levels(3), (std::vector<int32_t>{10, 20, 30, 40, 50}));
        // Fill appends, so the track is emptied through the program before the next case;
        // otherwise the levels of two cases would add up.
        while (Program().Track(3).GetTrackCount() > 0)
            Program().Track(3).RemoveTrack(1);
    }
}

TEST_F(LightControlTest, PasteGoesBeforeTheSelectionOrAtTheStartAsOneStep) {
    Fill(1, 3);
    Fill(3, 2);
    // The clipboard gets segments 2 and 3 of track 1, with levels 20 and 30, and all three pastes
    // below use that copy.
    Select(1, 2);
    Track(1)->SelectRangeTo(3);
    editor->Clipboard_Copy();

    // Track 3 has no selected segment here, so the paste lands at its start: 20, 30, then the old
    // 10, 20.
    Select(3);
    editor->Clipboard_Paste();
    EXPECT_EQ(Levels(3), (std::vector<int32_t>{20, 30, 10, 20}));
    // With segment 4 selected, the pair goes in before it and the last 20 moves from index 4 to
    // index 6.
    Select(3, 4);
    editor->Clipboard_Paste();
    EXPECT_EQ(Levels(3), (std::vector<int32_t>{20, 30, 10, 20, 30, 20}));
    // Through a segment's menu, at that segment.
    app::KVLightTrackElement* first = Track(1)->GetTrack(1);
    // Segments 2 and 3 are still the range that was selected on track 1, yet the pair must land
    // before segment 1, because its menu was the one opened.
    first->OpenPopup(QPoint(10, 10));
    first->Action("mnuPopupPaste")->trigger();
    first->PopupMenu()->close();
    EXPECT_EQ(Levels(1), (std::vector<int32_t>{20, 30, 10, 20, 30}));

    // Three pastes of two segments each make three steps, not six.
    EXPECT_EQ(History().Length(), 3);
    // The first undo takes back the paste on track 1, the second the later paste on track 3, so
    // the earlier paste on track 3 remains.
    History().Undo(true);
    History().Undo(true);
    EXPECT_EQ(Levels(3), (std::vector<int32_t>{20, 30, 10, 20}));
}

TEST_F(LightControlTest, CutIsCopyThenDeleteAndTheClipboardStaysForAnotherPaste) {
    Fill(2, 3);
    Select(2, 1);
    Track(2)->SelectRangeTo(2);
    int notices = 0;
    // Counts the clipboard's "Update" messages. The lambda captures a local by reference, so the
    // clipboard must not send after this test body has ended.
    QObject::connect(
        editor->Clipboard_Messenger(), &app::Messenger::MessageReceived,
        [&](const QString& m, QObject*&, QVariant&) { notices += m == QLatin1String("Update"); });
    editor->Clipboard_Cut();
    EXPECT_EQ(Levels(2), (std::vector<int32_t>{30}));
    // A lower bound is enough: the cut must announce itself, but how many messages it takes is
    // left open.
    EXPECT_GE(notices, 1);
    Select(4);
    editor->Clipboard_Paste();
    editor->Clipboard_Paste();
    EXPECT_EQ(Levels(4), (std::vector<int32_t>{10, 20, 10, 20}));
    // The cut of two segments is one step, and the two pastes add one each.
    EXPECT_EQ(History().Length(), 3);
}

TEST_F(LightControlTest, FunctionCodesOnTheClipboardStayOffTheBinaryTracks) {
    Fill(1, 2);
    // One segment with a function code in the copied range is enough to make the clipboard data
    // count as advanced.
    Program().Track(1).SetFunctionCode(2, QStringLiteral("P"));
    Select(1, 1);
    Track(1)->SelectRangeTo(2);
    editor->Clipboard_Copy();
    ASSERT_TRUE(editor->Clipboard_IsDataAdvanced());
    for (int32_t t = 1; t <= 12; ++t) {
        Select(t);
        // Tracks 9 to 12 are the binary ones and refuse such data; tracks 1 to 8 accept it.
        EXPECT_EQ(editor->Clipboard_CanPaste(), t <= 8) << t;
    }
    Select(11);
    // Calls the command directly although CanPaste is false, so the command must refuse by itself
    // and leave neither a segment nor a history step.
    editor->Clipboard_Paste();
    EXPECT_EQ(Program().Track(11).GetTrackCount(), 0);
    EXPECT_EQ(History().Length(), 0);
}

// The views without tracks ("Transmitter", "Simulator") hide the selection, so
// no command may act on it; the selection is there again with the tracks.
TEST_F(LightControlTest, ViewsWithoutTracksDisableEverySegmentCommand) {
    Fill(2, 2);
    Select(2, 1);
    editor->Clipboard_Copy();
    for (const int32_t tab : {8, 9}) {
        SCOPED_TRACE(tab);
        // Going back to a channel tab first proves that the commands are available with this
        // selection; without that, the checks for false below could pass for another reason.
        ShowTab(1);
        ASSERT_EQ(editor->Clipboard_CanCopy(), true);
        ASSERT_EQ(editor->Clipboard_CanPaste(), true);
        ASSERT_TRUE(editor->InsertButton()->isEnabled());
        ShowTab(tab);
        EXPECT_EQ(editor->Clipboard_CanCopy(), false);
        EXPECT_EQ(editor->Clipboard_CanCut(), false);
        EXPECT_EQ(editor->Clipboard_CanDelete(), false);
        EXPECT_EQ(editor->Clipboard_CanPaste(), false);
        EXPECT_FALSE(editor->DeleteButton()->isEnabled());
        EXPECT_FALSE(editor->InsertButton()->isEnabled());
        // A disabled button ignores the mouse, so the clicks test the buttons, while the direct
        // calls after them test that the commands themselves hold back.
        QTest::mouseClick(editor->DeleteButton(), Qt::LeftButton);
        QTest::mouseClick(editor->InsertButton(), Qt::LeftButton);
        editor->Clipboard_Delete();
        editor->Clipboard_Cut();
        editor->Clipboard_Paste();
        EXPECT_EQ(Levels(2), (std::vector<int32_t>{10, 20}));
        EXPECT_EQ(History().Length(), 0);
        ShowTab(1);
        EXPECT_EQ(editor->Clipboard_CanCopy(), true);
        // The selection must outlive the visit to the other view, so hiding the tracks may not
        // clear it.
        EXPECT_EQ(Track(2)->SelectedIndex(), 1);
    }
}

TEST_F(LightControlTest, SegmentValueEditsAreOneStepEachAndFunctionsRecountBlocks) {
    Fill(1, 2);
    // Committed in the segments' boxes and menus.
    using Box = app::KVLightElementPanel::Box;
    app::KVLightTrackElement* first = Track(1)->GetTrack(1);
    app::KVLightTrackElement* second = Track(1)->GetTrack(2);
    first->Panel()->TextBox(Box::BrightnessBox)->setText(QStringLiteral("77"));
    first->Panel()->TextBox(Box::Brightness2Box)->setText(QStringLiteral("33"));
    // One commit takes both edited boxes of the segment, but each value becomes its own history
    // step.
    first->Commit();
    second->Panel()->TextBox(Box::TimeBox)->setText(QStringLiteral("1.5"));
    second->Commit();
    // An empty track takes one block: the 2 segments on track 1 and the 11 empty tracks make 13.
    EXPECT_EQ(editor->BlockCountLabel()->text(), QStringLiteral("13/106 blocks used"));
    // The function makes this segment take one block more, so the label must be recounted after a
    // change of function and not only when segments come or go.
    second->Action("mnuPopupFunctionProportionalFromTripPoint")->trigger();
    EXPECT_EQ(editor->BlockCountLabel()->text(), QStringLiteral("14/106 blocks used"));
    const app::LightTrack& track = Program().Track(1);
    EXPECT_EQ(track.GetTrack(1).brightness(), 77);
    EXPECT_EQ(track.GetTrack(1).brightness2(), 33);
    EXPECT_DOUBLE_EQ(track.GetTrack(2).time(), 1.5);
    EXPECT_EQ(track.GetTrack(2).functionCode(), QStringLiteral("PT"));
    // Two brightness values, one time and one function code make four steps; the undos below take
    // them back in reverse order.
    ASSERT_EQ(History().Length(), 4);
    History().Undo(true);
    EXPECT_EQ(track.GetTrack(2).functionCode(), QString());
    History().Undo(true);
    EXPECT_DOUBLE_EQ(track.GetTrack(2).time(), 0.2);
    History().Undo(true);
    History().Undo(true);
    EXPECT_EQ(track.GetTrack(1).brightness(), 10);
    EXPECT_EQ(track.GetTrack(1).brightness2(), 0);
}

TEST_F(LightControlTest, PacketsOfTheDumpArePrintedAndTheOthersIgnored) {
    // Turned on beforehand, so that the later checks can tell a packet that ends the connection
    // from those that leave it alone.
    h.link->SetMaintainConnection(true);
    // Drops whatever was printed during set-up, as the whole list is compared below.
    h.lines.clear();
    for (const int32_t channel : {24, 25, 32}) {
        app::KVPacket packet;
        packet.SetChannel(channel);
        packet.buffer().Append(9);
        editor->ProcessPacket(packet);
    }
    // Three packets with the same content give a single line, so the channel number decides
    // whether a packet is printed.
    EXPECT_EQ(h.lines, QStringList{QStringLiteral("programT: 9")});
    EXPECT_TRUE(h.link->MaintainConnection());
    app::KVPacket last;
    // Channel 31 closes the dump: its line is printed even with an empty buffer, and the link is
    // no longer told to maintain the connection.
    last.SetChannel(31);
    editor->ProcessPacket(last);
    EXPECT_EQ(h.lines.last(), QStringLiteral("turnoffpoints: "));
    EXPECT_FALSE(h.link->MaintainConnection());
}

// --- settings panel ---------------------------------------------------------

TEST_F(LightControlTest, MaxCurrentIsHeldToItsRangeAndRecordsOnlyRealChanges) {
    QLineEdit* box = editor->ChannelMaxCurrent();
    // Leaving the box commits it. 300 is above the limit, so 250 is stored and written back into
    // the box.
    TypeAndLeave(box, QStringLiteral("300"));
    EXPECT_EQ(Program().MaxCurrent(1), 250);
    EXPECT_EQ(box->text(), QStringLiteral("250"));
    ASSERT_EQ(History().Length(), 1);

    // 250.4 comes to the stored 250, so there is no change to record.
    TypeAndLeave(box, QStringLiteral("250.4"));
    EXPECT_EQ(History().Length(), 1);
    EXPECT_EQ(box->text(), QStringLiteral("250.4")); // kept as typed

    // Letters stand for the lower end: recorded once, then nothing.
    TypeAndLeave(box, QStringLiteral("abc"));
    EXPECT_EQ(Program().MaxCurrent(1), 10);
    EXPECT_EQ(History().Length(), 2);
    TypeAndLeave(box, QStringLiteral("xyz"));
    EXPECT_EQ(History().Length(), 2);
    EXPECT_EQ(box->text(), QStringLiteral("xyz"));

    // The one step undone is the fall from 250 to 10, and it also refreshes the box, replacing the
    // letters left there.
    History().Undo(true);
    EXPECT_EQ(box->text(), QStringLiteral("250"));
}

TEST_F(LightControlTest, PercentBoxesAndTheTransmitterRangeRecordTheirSettings) {
    editor->AdvancedButton()->click();
    EXPECT_EQ(editor->AdvancedButton()->text(), QStringLiteral("<< Advanced"));
    ASSERT_TRUE(editor->AdvancedOptionsFrame()->isVisible());
    ShowTab(2);
    // Whole numbers are stored: 4.5 becomes 4. The turn-off point is held to its upper limit, so
    // 120 becomes 100.
    TypeAndLeave(editor->ChannelHysteresis(), QStringLiteral("4.5"));
    TypeAndLeave(editor->ChannelTurnOffPoint(), QStringLiteral("120"));
    EXPECT_EQ(Program().Hysteresis(2), 4);
    EXPECT_EQ(Program().TurnOffPoint(2), 100);
    // Channel 1 keeps its value, which shows that the edit went to the channel on screen alone.
    EXPECT_EQ(Program().Hysteresis(1), 2);

    QTest::mouseClick(editor->ChannelNoSignalBottomTrack(), Qt::LeftButton);
    EXPECT_EQ(Program().NoSignal(2), 1);
    // The second click picks the choice already made, so the history stays at three: hysteresis,
    // turn-off point and no-signal.
    QTest::mouseClick(editor->ChannelNoSignalBottomTrack(), Qt::LeftButton);
    EXPECT_EQ(History().Length(), 3);

    ShowTab(7);
    // The advanced options were opened above, but a view without an active channel hides them all
    // the same.
    EXPECT_FALSE(editor->AdvancedOptionsFrame()->isVisible());
    ShowTab(8);
    // Reset is offered only once the range differs from its defaults, 1200 to 1800.
    EXPECT_FALSE(editor->TransmitterRangeResetButton()->isEnabled());
    // 700 is below the lower limit and is stored as 800, while 2000 is stored as typed.
    TypeAndLeave(editor->TransmitterRangeMin(), QStringLiteral("700"));
    TypeAndLeave(editor->TransmitterRangeMax(), QStringLiteral("2000"));
    EXPECT_EQ(Program().XMitMin(), 800);
    EXPECT_EQ(Program().XMitMax(), 2000);
    ASSERT_TRUE(editor->TransmitterRangeResetButton()->isEnabled());
    const int32_t before = History().Length();
    editor->TransmitterRangeResetButton()->click();
    EXPECT_EQ(History().Length(), before + 2); // two steps
    EXPECT_EQ(Program().XMitMin(), 1200);
    EXPECT_EQ(Program().XMitMax(), 1800);
    EXPECT_FALSE(editor->TransmitterRangeResetButton()->isEnabled());
    // The maximum was reset last, so a single undo restores only that: 2000 is back while the
    // minimum stays at 1200.
    History().Undo(true);
    EXPECT_EQ(Program().XMitMax(), 2000);
    EXPECT_EQ(Program().XMitMin(), 1200);
}

TEST_F(LightControlTest, MaxCurrentIsHiddenOnChannels5And6) {
    for (int32_t c = 1; c <= 6; ++c) {
        ShowTab(c);
        const bool shown = c < 5;
        EXPECT_EQ(editor->ChannelMaxCurrent()->isVisible(), shown) << c;
        EXPECT_EQ(editor->ChannelMaxCurrentLabel1()->isVisible(), shown) << c;
        EXPECT_EQ(editor->ChannelMaxCurrentLabel2()->isVisible(), shown) << c;
    }
}

TEST_F(LightControlTest, TheColourDialogRecordsOnlyAChosenNewColour) {
    ShowTab(3);
    // In order: the dialog is cancelled, the present colour is chosen again, a new colour is
    // chosen. Only the third may be recorded.
    h.ui.colorAnswers = {std::nullopt, 0xFFFFFFu, 0x0080FFu};
    for (int i = 0; i < 3; ++i)
        editor->ChangeLightColorButton()->click();
    ASSERT_EQ(h.ui.colorRequests.size(), 3u);
    EXPECT_EQ(h.ui.colorRequests[0].initial, 0xFFFFFFu);
    EXPECT_EQ(History().Length(), 1);
    EXPECT_EQ(Program().LightColor(3), 0x0080FFu);
    EXPECT_EQ(Program().Channel(3, true)->LightColor(), 0x0080FFu);
    editor->ChangeLightColorButton()->click(); // no answer left: cancelled
    // The dialog must open on the colour just chosen, not on the one from the start of the test.
    EXPECT_EQ(h.ui.colorRequests.back().initial, 0x0080FFu);
}

TEST_F(LightControlTest, TheTripPointRecordsOnChannelsAndMovesTheStickElsewhere) {
    ShowTab(2);
    app::TripPointControl* control = editor->TripPoint();
    control->SetValue(70);
    // The signal is emitted by hand in place of the user's gesture. The second one below carries
    // the same value and must not add a step.
    emit control->Commit();
    EXPECT_EQ(Program().TripPoint(2), 70);
    emit control->Commit();
    EXPECT_EQ(History().Length(), 1);

    // Off the channel tabs the control is the stick: channel 1 trips at 50,
    // channel 2 at 70, so at 60 the top track of 1 and the bottom one of 2 play.
    ShowTab(7);
    // The control leaves channel 2's trip point of 70 behind and shows the stick position, which
    // is still 50.
    EXPECT_EQ(control->Value(), 50);
    control->SetValue(60);
    emit control->Change();
    emit control->Commit();
    EXPECT_EQ(Program().StickPosition(), 60);
    EXPECT_EQ(History().Length(), 1);
    // Tracks come in pairs, top then bottom: 1 and 2 belong to channel 1, 3 and 4 to channel 2.
    // The vector counts from 0, hence t - 1 below.
    const std::vector<bool> visible = {true, false, false, true};
    for (int32_t t = 1; t <= 4; ++t)
        EXPECT_EQ(editor->Tracks()->TrackVisible(t), visible[t - 1]) << t;
    ShowTab(2);
    // Moving the stick to 60 must not have touched the trip point, and a channel tab shows both
    // tracks of its channel whatever the stick position.
    EXPECT_EQ(control->Value(), 70);
    for (int32_t t = 1; t <= 12; ++t)
        EXPECT_EQ(editor->Tracks()->TrackVisible(t), t == 3 || t == 4) << t;
}

TEST_F(LightControlTest, TheBlockLabelTurnsRedAt107) {
    Fill(1, 94); // and 11 empty tracks: 105
    Select(1);
    editor->AddButton()->click();
    QLabel* label = editor->BlockCountLabel();
    EXPECT_EQ(label->text(), QStringLiteral("106/106 blocks used"));
    // 106 is the limit itself and still counts as within it, so the text stays black.
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    // Adding is not blocked at the limit; the segment goes in and the label turns red.
    editor->AddButton()->click();
    EXPECT_EQ(label->text(), QStringLiteral("107/106 blocks used"));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
}

// --- the switch question ----------------------------------------------------

void RecordSetting(app::KVLightControl& editor, int32_t channel, const char* name, const char* value) {
    auto change = std::make_shared<app::KVLightUndoableTextChange>();
    // The change needs its target, name and value before it is recorded, because recording puts
    // the value into the program. Channel 0 is used for settings that belong to no channel.
    change->Initialize(editor.Model(), channel, QString::fromLatin1(name), QString::fromLatin1(value));
    editor.HistoryObject()->Record(change);
}

TEST_F(LightControlTest, UndoingAChangeOnAnotherChannelAsksFirst) {
    RecordSetting(*editor, 3, "Trip Point", "80");
    // The answers are used in order, one for each question: the first undo is refused, the second
    // accepted.
    h.ui.boxAnswers = {MessageResult::No, MessageResult::Yes};
    History().Undo(false);
    ASSERT_EQ(h.ui.boxes.size(), 1u);
    EXPECT_EQ(h.ui.boxes[0].title, QStringLiteral("Switch Channels"));
    EXPECT_EQ(h.ui.boxes[0].icon, app::MessageIcon::Question);
    EXPECT_EQ(h.ui.boxes[0].buttons, app::MessageButtons::YesNo);
    EXPECT_EQ(
        h.ui.boxes[0].text,
        QStringLiteral("The change you are about to undo occurs on channel 3. You are presently editing "
                       "channel 1.\r\n\r\nWould you like to switch channels and make the change?"));
    // A refusal must leave everything as it was: the value, the step in the history and the tab.
    EXPECT_EQ(Program().TripPoint(3), 80);
    EXPECT_TRUE(History().CanUndo());
    EXPECT_EQ(editor->ActiveChannel(), 1);

    History().Undo(false);
    // After Yes the editor goes to channel 3 and the undo is carried out, so the program and the
    // control both return to 50.
    EXPECT_EQ(editor->ActiveChannel(), 3);
    EXPECT_EQ(Program().TripPoint(3), 50);
    EXPECT_EQ(editor->TripPoint()->Value(), 50);
}

TEST_F(LightControlTest, SegmentChangesOnAllChannelsAndMarkersApplyWithoutAsking) {
    // Track 3 belongs to channel 2, which "All Channels" also shows, so undoing there needs
    // neither a question nor a change of tab.
    Select(3);
    editor->AddButton()->click();
    ShowTab(7);
    History().Undo(false);
    EXPECT_TRUE(h.ui.boxes.empty());
    // The strip counts from 0, so index 6 is tab 7.
    EXPECT_EQ(editor->TabStrip()->currentIndex(), 6);
    EXPECT_EQ(Program().Track(3).GetTrackCount(), 0);

    // A record on no channel has no tab to go to.
    ShowTab(2);
    bool cancel = false;
    // Left without Initialize, so the change has no channel and no setting name.
    app::ChangePtr marker = std::make_shared<app::KVLightUndoableTextChange>();
    // Raising the signal directly runs the editor's filter without a real undo. The filter refuses
    // by setting cancel, so it must still be false afterwards.
    emit History().FilteringRequested(marker, true, cancel);
    EXPECT_FALSE(cancel);
    EXPECT_TRUE(h.ui.boxes.empty());
    EXPECT_EQ(editor->ActiveChannel(), 2);
}

TEST_F(LightControlTest, UndoingATransmitterChangeInTheSimulatorGoesToTheTransmitter) {
    // Channel 0 and the name "XMit Min" together place this change in the transmitter view.
    RecordSetting(*editor, 0, "XMit Min", "1000");
    ShowTab(9);
    h.ui.boxAnswers = {MessageResult::Yes};
    History().Undo(false);
    ASSERT_EQ(h.ui.boxes.size(), 1u);
    EXPECT_TRUE(h.ui.boxes[0].text.contains(QStringLiteral(" occurs in the transmiter. ")));
    EXPECT_TRUE(editor->IsEditingTransmitter());
    EXPECT_EQ(Program().XMitMin(), 1200);
    EXPECT_EQ(editor->TransmitterRangeMin()->text(), QStringLiteral("1200"));
}

TEST_F(LightControlTest, NewDocumentResetsTheChannelsButKeepsNoSegments) {
    RecordSetting(*editor, 2, "Max Current", "200");
    RecordSetting(*editor, 2, "Light Color", "FF");
    Select(3);
    editor->AddButton()->click();
    // The recorded changes are unsaved, so starting a new history asks first; No discards them and
    // lets NewHistory go on and return true.
    h.ui.boxAnswers = {MessageResult::No}; // do not save
    ASSERT_TRUE(History().NewHistory());
    EXPECT_EQ(Program().MaxCurrent(2), 100);
    EXPECT_EQ(Program().Channel(2, false)->LightColor(), 0xFFFFFFu);
    EXPECT_EQ(Program().Track(3).GetTrackCount(), 0);
    // All twelve tracks are empty again, at one block each.
    EXPECT_EQ(editor->BlockCountLabel()->text(), QStringLiteral("12/106 blocks used"));
}

TEST_F(LightControlTest, ASmallEditorGetsNoNegativeSizes) {
    // Far smaller than the space around the inner frames, so a plain subtraction would go below
    // zero; the sizes must stop at 0.
    editor->resize(10, 10);
    EXPECT_GE(editor->TabStrip()->width(), 0);
    EXPECT_EQ(editor->MainFrame()->width(), 0);
    EXPECT_EQ(editor->MainFrame()->height(), 0);
    EXPECT_EQ(editor->Tracks()->width(), 0);
}

TEST_F(LightControlTest, DebugButtonsFollowTheDebugMode) {
    EXPECT_TRUE(editor->DebugButton()->isVisible());
    app::KVLightControl plain(*h.link, h.ui, random, h.clock, false);
    // This editor is never shown, so isVisible would be false for any child; isVisibleTo asks
    // whether the button would show along with its parent.
    EXPECT_FALSE(plain.DebugButton()->isVisibleTo(&plain));
    EXPECT_FALSE(plain.DebugDisconnectButton()->isVisibleTo(&plain));
}

} // namespace
} // namespace lighteditortest

namespace lighteditortest {
namespace {

// Every caption, button and tab of the editor shows whole at the main window's
// first size (its designed client area, grown to the editor's minimum) with
// the desktop's font, on every tab, with and without the advanced options.
TEST(LightControlFit, EveryTextFitsAtTheFirstSizeInNormalAndDebugMode) {
    // This test has no fixture to do it, and Qt needs the application object before the first
    // widget is made.
    testkit::EnsureQApplication();
    for (const bool debugMode : {false, true}) {
        SCOPED_TRACE(debugMode ? "debug mode" : "normal mode");
        // The harness and the random source are declared before the editor because it is handed
        // references to them; locals are destroyed in reverse order, so the editor goes first.
        testkit::LinkHarness h;
        testkit::ScriptedRandom random;
        app::KVLightControl editor(*h.link, h.ui, random, h.clock, debugMode);
        // Channel 1's top track holds a normal and a proportional segment,
        // whose editing panels carry the longest captions.
        editor.Model().Track(1).AddTrack(1.0, 40);
        editor.Model().Track(1).InsertTrack(2, 1.0, 90, QStringLiteral("P"), 20);
        const QSize designed(app::Twips::ToPixels(11010), app::Twips::ToPixels(7770));
        // expandedTo takes the larger value for width and height separately, so the editor never
        // starts below its minimum in either direction.
        editor.resize(designed.expandedTo(editor.minimumSizeHint()));
        editor.show();
        editor.Tracks()->ZoomToFit();
        QCoreApplication::processEvents(); // the panels are made when first shown
        // Guards the checks below: without both panels on screen, their long captions would not be
        // tested.
        ASSERT_EQ(editor.Tracks()->track(1)->GetTrackCount(), 2);
        for (int32_t index = 1; index <= 2; ++index)
            ASSERT_TRUE(editor.Tracks()->track(1)->GetTrack(index)->Panel()->isVisible()) << index;
        for (const bool advanced : {false, true}) {
            // The button toggles, so it is clicked once, before the second pass, and the options
            // stay open for all tabs of that pass.
            if (advanced)
                editor.AdvancedButton()->click();
            for (int32_t tab = 1; tab <= editor.TabStrip()->count(); ++tab) {
                editor.SelectTab(tab);
                SCOPED_TRACE(editor.TabStrip()->tabText(tab - 1).toStdString());
                EXPECT_TRUE(editor.BlockCountLabel()->isVisible())
                    << "the block count is pushed out of the row";
                const QStringList cut = testkit::CutTexts(editor);
                // Lists the texts that do not fit, so a failure names them instead of only giving
                // a count.
                EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
            }
        }
    }
}

} // namespace
} // namespace lighteditortest
