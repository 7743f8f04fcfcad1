// The track stack: zoom, scrolling, row heights, the selected track, bringing
// a segment into view and passing every track notification on.

#include "tests/app/light/ui/TrackFixture.h"

#include "app/core/documents/History.h"
#include "app/light/LightProgram.h"
#include "app/light/ui/KVLightScrollableTracks.h"
#include "app/light/ui/TrackStackGeometry.h"
#include "testkit/link/FakeLinkApi.h"

#include <QAction>
#include <QMenu>
#include <QScrollBar>

using namespace app;
using namespace trackstest;

namespace {

class StackTest : public testing::Test {
protected:
    // 600 by 177 pixels: a container 9000 twips wide and 2400 high above the scroll bar.
    StackTest() {
        stack = new KVLightScrollableTracks(ui, &host.window);
        stack->resize(600, 177);
        stack->show();
        stack->Initialize(&history);
        stack->SetTrackCount(LightProgram::kTrackCount);
        for (int32_t t = 1; t <= LightProgram::kTrackCount; ++t)
            stack->track(t)->SetModel(&program.Track(t));
        QObject::connect(&history, &History::Freezing, [this] { freezes.push_back("freeze"); });
        QObject::connect(&history, &History::Unfreezing,
                         [this](bool quick) { freezes.push_back(quick ? "quick unfreeze" : "unfreeze"); });
    }

    void Fill(int32_t track, int32_t segments, double time) {
        for (int32_t i = 0; i < segments; ++i)
            program.Track(track).AddTrack(time, 50);
    }

    ActiveWindow host;
    // Declaration order matters: program takes random, and history takes ui, api and program, so
    // each must be built before its user.
    testkit::ScriptedRandom random;
    testkit::RecordingUi ui;
    testkit::FakeLinkApi api;
    LightProgram program{random};
    History history{ui, api, &program};
    // Nothing here deletes the stack; it is created with host.window as its parent.
    KVLightScrollableTracks* stack;
    std::vector<std::string> freezes;
};

TEST_F(StackTest, ZoomDoublesAndHalvesWithinItsLimits) {
    EXPECT_EQ(stack->TimeScale(), 2400.0f);
    stack->ZoomIn();
    EXPECT_EQ(stack->TimeScale(), 4800.0f);
    // The scale is already doubled once, so these make eight doublings in all: 2400 * 128 = 307200
    // is reached at the seventh and the eighth changes nothing.
    for (int i = 0; i < 7; ++i)
        stack->ZoomIn();
    EXPECT_EQ(stack->TimeScale(), 307200.0f);
    stack->ZoomToDefault();
    for (int i = 0; i < 8; ++i)
        stack->ZoomOut();
    // 2400 / 128 = 18.75 is the lower limit, again reached at the seventh step; the eighth is
    // ignored.
    EXPECT_EQ(stack->TimeScale(), 18.75f);
    EXPECT_EQ(stack->track(7)->TimeScale(), 18.75f);
}

TEST_F(StackTest, ZoomIsDrawnInOneFreeze) {
    Fill(1, 3, 1.0);
    stack->SetTrackVisible(1, true);
    // The log is not cleared before the zoom, so the expected list also holds that showing a track
    // and selecting a segment raise no freeze.
    stack->track(1)->SetSelectedIndex(3);
    stack->ZoomIn();
    // The segment is brought into view with the drawing let through briefly.
    EXPECT_EQ(freezes, (std::vector<std::string>{"freeze", "quick unfreeze", "freeze", "unfreeze"}));
    EXPECT_EQ(QApplication::focusWidget(), stack->track(1)->GetTrack(3));
}

TEST_F(StackTest, TheWidestTrackIsKeptWithinSixteenThousandPixels) {
    Fill(1, 50, 2.5); // 300000 twips at 2400
    stack->SetTrackVisible(1, true);
    stack->ZoomToDefault();
    stack->SetTimeScale(2400);
    // 125 s may take at most 16383 * 15 = 245745 twips, and 245745 / 125 = 1965.96, so the
    // requested 2400 is cut to that.
    EXPECT_NEAR(stack->TimeScale(), 1965.96f, 0.25f);
    EXPECT_LE(stack->track(1)->ContentWidth(), 16383 * 15);
    EXPECT_LE(stack->track(1)->width(), 16383);
}

TEST_F(StackTest, OneScrollStepIsAMillisecondUpToThirtyThousandSteps) {
    Fill(1, 2, 1.0);
    stack->SetTrackVisible(1, true);
    // At 2400 twips per second one millisecond is 2.4 twips. The steps follow from it: 375 * 2.4 =
    // 900 twips is a tenth of the view, 1875 * 2.4 = 4500 is half of it.
    EXPECT_FLOAT_EQ(stack->ScrollUnit(), 2.4f);
    EXPECT_EQ(stack->HScroll()->singleStep(), 375);
    EXPECT_EQ(stack->HScroll()->pageStep(), 1875);

    Fill(1, 38, 1.0);
    stack->SetTimeScale(2500); // 40 seconds: 100000 twips
    ASSERT_EQ(stack->track(1)->ContentWidth(), 100000);
    // A millisecond would be 2.5 twips and need 40000 steps, over the limit, so the width is split
    // into 30000 steps of 3.33 twips.
    EXPECT_NEAR(stack->ScrollUnit(), 100000.0f / 30000, 1e-4);
    EXPECT_NEAR(stack->HScroll()->maximum(), 27300, 1); // (100000 - 9000) / 3.33
}

TEST_F(StackTest, ScrollingShiftsEveryTrackTogether) {
    Fill(1, 10, 1.0);
    Fill(2, 1, 1.0);
    stack->SetTrackVisible(1, true);
    stack->SetTrackVisible(2, true);
    // 1000 steps of 2.4 twips move the tracks 2400 to the left. Track 2 holds only 1 s but takes
    // the widest track's 24000, so both can scroll alike.
    stack->HScroll()->setValue(1000);
    for (int32_t t : {1, 2}) {
        EXPECT_EQ(stack->track(t)->Geometry().left, -2400);
        EXPECT_EQ(stack->track(t)->Geometry().width, 24000);
    }
    // Past the end the tracks stop at their right edge.
    stack->HScroll()->setValue(stack->HScroll()->maximum());
    EXPECT_EQ(stack->ScrollOffset(), 24000 - 9000);
}

TEST_F(StackTest, TracksThatFitNeedNoScrollingAndFillTheWidth) {
    Fill(3, 2, 1.0);
    stack->SetTrackVisible(3, true);
    // 2 s are 4800 twips, less than the 9000 of the view, so the range collapses to zero and the
    // track is stretched.
    EXPECT_EQ(stack->HScroll()->maximum(), 0);
    EXPECT_EQ(stack->track(3)->Geometry().width, 9000);
    EXPECT_EQ(stack->track(3)->Geometry().left, 0);
}

TEST_F(StackTest, VisibleTracksShareTheHeightWithAOnePixelGap) {
    EXPECT_EQ(stack->VisibleHeight(), 2400);
    for (int32_t t = 1; t <= 12; ++t)
        stack->SetTrackVisible(t, true);
    for (int32_t t = 1; t <= 12; ++t) {
        // 2400 / 12 = 200 twips a track, less one pixel of 15 as the gap.
        EXPECT_EQ(stack->track(t)->Geometry().height, 185) << t;
        EXPECT_EQ(stack->track(t)->Geometry().top, 200 * (t - 1)) << t;
    }
    for (int32_t t = 2; t <= 12; t += 2)
        stack->SetTrackVisible(t, false);
    for (int32_t t = 1; t <= 11; t += 2) {
        EXPECT_EQ(stack->track(t)->Geometry().height, 385) << t;
        // Hidden tracks take no room: six share the height at 400 twips each, and the integer t /
        // 2 gives a track's place among the odd ones, 1 for track 3.
        EXPECT_EQ(stack->track(t)->Geometry().top, 400 * (t / 2)) << t;
        EXPECT_TRUE(stack->track(t)->isVisible());
        EXPECT_FALSE(stack->track(t + 1)->isVisible());
    }
}

TEST_F(StackTest, HidingTheSelectedTrackSelectsTheNextVisibleOne) {
    for (int32_t t : {1, 2, 3})
        stack->SetTrackVisible(t, true);
    EXPECT_EQ(stack->SelectedIndex(), 1); // the first one shown
    stack->SetSelectedIndex(3);
    EXPECT_TRUE(stack->track(3)->Selected());
    stack->SetTrackVisible(3, false); // wraps round to track 1
    EXPECT_EQ(stack->SelectedIndex(), 1);
    stack->SetSelectedIndex(2);
    // Hiding a track that is not selected leaves the selection alone; hiding track 2 then finds no
    // visible track left and gives 0.
    stack->SetTrackVisible(1, false);
    stack->SetTrackVisible(2, false);
    EXPECT_EQ(stack->SelectedIndex(), 0);
    EXPECT_FALSE(stack->track(2)->Selected());
}

// In the first case the right end asks for (20000 + 2400 - 9000) / 2.4 = 5583.3, in the second the
// left end for 20000 / 2.4 = 8333.3. Both are rounded up; rounding the first down would leave the
// segment's right end just outside the view.
TEST_F(StackTest, FocusOnScrollsTheSegmentsRightEndIntoViewLeftEndFirst) {
    // A segment at 20000 twips, 2400 wide, a step of 2.4, a view of 9000.
    EXPECT_EQ(TrackStackGeometry::FocusScrollValue(0, 2.4f, 9000, 20000, 2400, 0, 100000), 5584);
    // Wider than the view, its left end wins.
    EXPECT_EQ(TrackStackGeometry::FocusScrollValue(0, 2.4f, 9000, 20000, 12000, 0, 100000), 8334);
    // Already in view, nothing moves.
    EXPECT_EQ(TrackStackGeometry::FocusScrollValue(5000, 2.4f, 9000, 14000, 2400, 0, 100000), 5000);

    Fill(5, 12, 1.0);
    stack->SetTrackVisible(5, true);
    stack->FocusOn(5, 10); // 21600..24000
    // Segment 10 ends at 24000, so the offset is 24000 - 9000 = 15000 twips, or 6250 steps of 2.4.
    EXPECT_EQ(stack->HScroll()->value(), 6250);
    EXPECT_EQ(stack->track(5)->Geometry().left, -15000);
    EXPECT_EQ(QApplication::focusWidget(), stack->track(5)->GetTrack(10));
    EXPECT_EQ(stack->SelectedIndex(), 5);
    EXPECT_EQ(stack->track(5)->SelectedIndex(), 10);
    freezes.clear();
    // Index 0 names no segment, so the call must not even start a freeze.
    stack->FocusOn(5, 0);
    EXPECT_TRUE(freezes.empty());
}

TEST_F(StackTest, ZoomToFitShowsTheWidestTrackWhole) {
    Fill(2, 6, 2.5); // 36000 twips at 2400
    stack->SetTrackVisible(2, true);
    stack->ZoomToFit();
    // 6 * 2.5 = 15 s across 9000 twips gives 600 twips per second.
    EXPECT_EQ(stack->TimeScale(), 600.0f);
    EXPECT_EQ(stack->track(2)->ContentWidth(), 9000);
    EXPECT_EQ(stack->HScroll()->maximum(), 0);
}

TEST_F(StackTest, EditingPanelsAreBuiltOnlyForElementsThatAreOnTheScreen) {
    Fill(1, 100, 1.0);
    stack->SetTrackVisible(1, true);
    // The stack is painted and its events are run before looking, because adding a segment alone
    // does not build its panel.
    stack->grab();
    QCoreApplication::processEvents();
    KVLightTrack* t = stack->track(1);
    // The view is 9000 twips wide: elements 1 to 4 start inside it.
    for (int32_t e = 1; e <= 4; ++e)
        EXPECT_TRUE(t->GetTrack(e)->PanelCreated()) << e;
    // Element 4 starts at 7200 and is cut by the view's edge; element 5 starts at 9600, beyond
    // 9000.
    EXPECT_FALSE(t->GetTrack(5)->PanelCreated());
    EXPECT_FALSE(t->GetTrack(100)->PanelCreated());
    // Scrolled into view, an element builds its panel too.
    stack->FocusOn(1, 100);
    stack->grab();
    QCoreApplication::processEvents();
    EXPECT_TRUE(t->GetTrack(100)->PanelCreated());
    EXPECT_FALSE(t->GetTrack(50)->PanelCreated());
}

TEST_F(StackTest, BlockCountCoversHiddenTracksToo) {
    Fill(4, 2, 1.0);
    program.Track(4).SetFunctionCode(1, QStringLiteral("P"));
    // No track is shown here. The eleven empty tracks count one each and track 4 counts three.
    EXPECT_EQ(stack->BlockCount(), 11 + 3);
}

TEST_F(StackTest, EachTrackSendsItsSegmentsEditsAndCommandsWithItsNumber) {
    Fill(2, 3, 1.0);
    stack->SetTrackVisible(2, true);
    RecordingEditor edits(nullptr, true);
    RecordingCommands commands;
    commands.canPaste = true;
    stack->SetEditing(&edits, &commands);
    int selections = 0;
    QObject::connect(stack, &KVLightScrollableTracks::SelectionChanged, [&] { ++selections; });

    KVLightTrackElement* e = stack->track(2)->GetTrack(3);
    e->OpenPopup(QPoint(10, 10));
    EXPECT_TRUE(e->Action("mnuPopupPaste")->isEnabled());
    e->PopupMenu()->close();
    // Opening it selects the element (the track is the selected one) and asks about Paste.
    EXPECT_GT(selections, 0);
    EXPECT_EQ(stack->track(2)->SelectedIndex(), 3);
    EXPECT_EQ(commands.calls, std::vector<std::string>{"paste state"});
    commands.calls.clear();
    for (const char* action : {"mnuPopupAddSegment", "mnuPopupCut", "mnuPopupCopy", "mnuPopupDeleteSegment",
                               "mnuPopupInsertSegment", "mnuPopupPaste", "mnuPopupFunctionProportional"})
        e->Action(action)->trigger();
    // setText only fills the boxes; Commit then reports them in a fixed order: first brightness,
    // second brightness, time.
    e->Panel()->TextBox(KVLightElementPanel::BrightnessBox)->setText(QStringLiteral("80"));
    e->Panel()->TextBox(KVLightElementPanel::Brightness2Box)->setText(QStringLiteral("30"));
    e->Panel()->TextBox(KVLightElementPanel::TimeBox)->setText(QStringLiteral("2"));
    e->Commit();
    EXPECT_EQ(commands.calls,
              (std::vector<std::string>{"add", "cut", "copy", "delete", "insert", "paste 2 3"}));
    EXPECT_EQ(edits.calls, (std::vector<std::string>{"function 2 3 P", "brightness 2 3 80",
                                                     "brightness2 2 3 30", "time 2 3 2"}));
    // Track 2 is channel 1's bottom track: a "PT" segment there is off up here.
    program.Track(2).SetFunctionCode(3, QStringLiteral("PT"));
    EXPECT_EQ(e->EvaluateBrightness(100, 50), 0);
}

TEST_F(StackTest, FewerTracksAreRemovedSafely) {
    stack->SetTrackVisible(12, true);
    stack->SetSelectedIndex(12);
    QPointer<KVLightTrack> last = stack->track(12);
    stack->SetTrackCount(6);
    EXPECT_EQ(stack->TrackCount(), 6);
    EXPECT_EQ(stack->SelectedIndex(), 0);
    // No event loop runs in the test, so a delete put off until later is carried out only by this
    // call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(last);
}

} // namespace

TEST_F(StackTest, SegmentsAddedWhileFrozenAreLaidOutOnceAtTheEnd) {
    stack->SetTrackVisible(1, true);
    KVLightTrack* view = stack->track(1);
    int layouts = 0;
    QObject::connect(view, &KVLightTrack::ContentWidthChanged, [&] { ++layouts; });
    history.Freeze();
    Fill(1, 40, 0.5);
    program.Track(1).SetTime(2, 1.0); // a resized element
    program.Track(1).RemoveTrack(40);
    EXPECT_EQ(layouts, 0) << "a layout per change makes a replay quadratic";
    history.Unfreeze();
    EXPECT_EQ(layouts, 1);

    // Laid out as a track laid out after every change would be: left to right, without gaps.
    ASSERT_EQ(view->GetTrackCount(), 39);
    int32_t left = 0;
    for (int32_t i = 1; i <= 39; ++i) {
        EXPECT_EQ(view->GetTrackLeft(i), left) << i;
        left += view->GetTrackWidth(i);
    }
    EXPECT_EQ(view->ContentWidth(), left);
    EXPECT_EQ(view->GetTrackWidth(2), 2 * view->GetTrackWidth(1));

    // Measured inside a freeze, a segment is where it will be drawn.
    history.Freeze();
    Fill(1, 1, 0.5);
    stack->FocusOn(1, 40);
    // The new segment starts at the old content width, 38 * 1200 + 2400 = 48000, although the
    // freeze has not ended: the layout has to be brought up to date when a position is needed.
    EXPECT_EQ(view->GetTrackLeft(40), left);
    history.Unfreeze();
}

namespace {

// Counts the widgets made as children of a track: its segment elements.
class ChildCount : public QObject {
public:
    explicit ChildCount(QObject* watched) { watched->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded)
            ++added;
        // Returning false lets the event go on to the track as usual.
        return false;
    }
    int added = 0;
};

TEST_F(StackTest, AFrozenRunOfInsertsAndRemovesMakesElementsOnlyForWhatIsLeft) {
    stack->SetTrackVisible(1, true);
    KVLightTrack* view = stack->track(1);
    Fill(1, 2, 0.5);
    const QPointer<KVLightTrackElement> first = view->GetTrack(1);
    // Installed after the first two segments, so their elements are not counted.
    ChildCount made(view);

    history.Freeze();
    for (int round = 0; round < 5; ++round) {
        Fill(1, 50, 0.5);
        // Counting down from the last index keeps the remaining indices valid; segments 1 and 2
        // stay.
        for (int32_t i = 52; i >= 3; --i)
            program.Track(1).RemoveTrack(i);
    }
    program.Track(1).RemoveTrack(1); // an element made before the freeze
    Fill(1, 2, 1.0);
    EXPECT_EQ(made.added, 0);
    EXPECT_TRUE(first.isNull()) << "a removed element is freed at once, not at the next turn of the loop";
    // Measured inside the freeze, the segments without elements count.
    view->ArrangeIfStale();
    EXPECT_EQ(view->ContentWidth(), 1200 + 2 * 2400);
    history.Unfreeze();

    // The 250 segments that came and went never got a widget; only the two that stayed did.
    EXPECT_EQ(made.added, 2);
    ASSERT_EQ(view->GetTrackCount(), 3);
    EXPECT_EQ(view->findChildren<KVLightTrackElement*>(Qt::FindDirectChildrenOnly).size(), 3);
    for (int32_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(view->GetTrack(i)->Index(), i);
        EXPECT_TRUE(view->GetTrack(i)->isVisible()) << i;
    }
    EXPECT_EQ(view->GetTrackLeft(2), 1200);
    EXPECT_EQ(view->GetTrackLeft(3), 3600);
}

TEST_F(StackTest, AnElementAskedForWhileFrozenIsMadeThen) {
    stack->SetTrackVisible(1, true);
    KVLightTrack* view = stack->track(1);
    history.Freeze();
    Fill(1, 3, 0.5);
    // A command inside the freeze selects and measures the segment it added.
    view->SetSelectedIndex(3);
    EXPECT_EQ(view->SelectedIndex(), 3);
    EXPECT_EQ(view->GetTrackLeft(3), 2400);
    history.Unfreeze();
    EXPECT_EQ(view->findChildren<KVLightTrackElement*>(Qt::FindDirectChildrenOnly).size(), 3);
    EXPECT_EQ(view->SelectedIndex(), 3);
}

// An open raises FileOpened inside its freeze, where the editor fits the
// document: the fit measures the segments the tracks hold by then.
TEST_F(StackTest, ZoomToFitInsideAFreezeMeasuresTheHeldLayout) {
    stack->SetTrackVisible(1, true);
    Fill(1, 1, 0.01);
    stack->ZoomToFit();
    // 9000 / 0.01 would be 900000 twips per second, so the fit stops at the upper limit.
    ASSERT_EQ(stack->TimeScale(), 307200.0f);
    history.Freeze();
    program.Track(1).RemoveTrack(1);
    Fill(1, 4, 2.5); // 10 s across a container 9000 twips wide
    stack->ZoomToFit();
    // Had the fit measured the single 0.01 s segment, the scale would still be at its limit; 9000
    // / 10 s = 900.
    EXPECT_EQ(stack->TimeScale(), 900.0f);
    history.Unfreeze();
    EXPECT_EQ(stack->track(1)->ContentWidth(), 9000);
}

} // namespace
