// A segment element as the user meets it: its colours, its size at the time
// scale, its panel, its commits, its grip and slider, its menus and prompts.

#include "tests/app/light/ui/TrackFixture.h"

#include "app/light/ui/KVLightDragArea.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPointer>

using namespace app;
using namespace trackstest;

namespace {

// Checks one segment element through what a user sees and does. Tests put segments into a track
// model, fetch the element the view made for them, and read its painted pixels, size and widgets,
// or work it with mouse, keys and menu actions. What an edit asks of the document arrives in
// reports, which is another name for the call list of the recording editor, so a test can tell
// when an edit is still only typed or dragged and when it is committed. Colours are written with
// red in the low byte.
class ElementTest : public TrackTest {
protected:
    // What the element committed to the document, in order.
    std::vector<std::string>& reports = edits.calls;

    QLineEdit* Box(int32_t index, KVLightElementPanel::Box box) {
        return Element(index)->Panel()->TextBox(box);
    }
};

// At 50 % red is 255 * 127 / 255 = 127 = 0x7F and green 128 * 127 / 255 = 63.7, rounded to 64 =
// 0x40.
TEST_F(ElementTest, BodyShowsTheLightColourAtTheTypedBrightness) {
    model.SetLightColor(0x0080FF); // orange: red 255, green 128
    // InsertTrack takes the index, the time in seconds, the first brightness, the function code
    // and the second brightness; a segment without a code passes -1 for the last.
    model.InsertTrack(1, 1.0, 50, QString(), -1);
    // 50 % dims each channel to 127/255.
    EXPECT_EQ(PixelAt(Element(1), 2, 2), 0x00407Fu);

    // The colour follows what is typed before anything is committed.
    QTest::keyClicks(Box(1, KVLightElementPanel::BrightnessBox), "0");
    // The 0 lands after the 50 already in the box; the model keeps 50 until a commit.
    EXPECT_EQ(Box(1, KVLightElementPanel::BrightnessBox)->text(), "500");
    EXPECT_EQ(PixelAt(Element(1), 2, 2), 0x0080FFu); // read as 500, held to 100 %
    EXPECT_EQ(model.GetTrack(1).brightness(), 50);
    EXPECT_TRUE(reports.empty());
}

TEST_F(ElementTest, FunctionBackgroundRunsFromTheFullStickAtTheTopToNoneAtTheBottom) {
    model.InsertTrack(1, 1.0, 100, QStringLiteral("P"), 0);
    QWidget* e = Element(1);
    ASSERT_EQ(e->height(), 100); // one pixel row per row of the picture
    EXPECT_EQ(PixelAt(e, 2, 0), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(e, 2, 99), 0x000000u);
    // The middle row lies near half of 255, 0x7F, and the bounds accept anything from 0x61 to
    // 0x8F.
    const uint32_t middle = PixelAt(e, 2, 50);
    EXPECT_GT(middle & 0xFF, 0x60u);
    EXPECT_LT(middle & 0xFF, 0x90u);
}

TEST_F(ElementTest, ProportionalFromTripPointIsBlackWhereItIsOff) {
    model.InsertTrack(1, 1.0, 100, QStringLiteral("PT"), 40);
    // A top track plays above the trip point (the picture's middle).
    EXPECT_EQ(PixelAt(Element(1), 2, 0), 0xFFFFFFu);
    // Row 45 is still above the trip point, so the brightness there is close to the second value,
    // 40 %, and not yet off.
    EXPECT_NE(PixelAt(Element(1), 2, 45), 0x000000u);
    EXPECT_EQ(PixelAt(Element(1), 2, 99), 0x000000u);

    // The channel's bottom track plays below it.
    LightTrack& bottom = doc.document.Program().Track(2);
    bottom.InsertTrack(1, 1.0, 90, QStringLiteral("PT"), 40);
    view->SetModel(&bottom);
    EXPECT_EQ(PixelAt(Element(1), 2, 0), 0x000000u);
    // Row 99 is the stick's lowest position, where a bottom track shows its second brightness, 40
    // and not 90: 0.4 * 255 = 102 = 0x66.
    EXPECT_EQ(PixelAt(Element(1), 2, 99), 0x666666u); // 40 % of white
}

TEST_F(ElementTest, WidthFollowsTheTimeAndDecidesWhatTheElementShows) {
    struct Case {
        double time;
        int32_t width;
        bool grip;
        bool panel;
        int panelWidth; // pixels, when shown
    };
    model.InsertTrack(1, 1.0, 50, QString(), -1);
    KVLightTrackElement* e = Element(1);
    KVLightElementPanel* panel = e->Panel();
    // The cases sit on both sides of each threshold at 2400 twips per second: the full panel of
    // 125 pixels fits at 2016 twips but not at 1992, the 12 pixel strip at 336 but not at 312, the
    // grip at 144 but not at 120.
    for (const Case& c : {Case{1.23, 2952, true, true, 125}, Case{0.84, 2016, true, true, 125},
                          Case{0.83, 1992, true, true, 12}, Case{0.14, 336, true, true, 12},
                          Case{0.13, 312, true, false, 0}, Case{0.06, 144, true, false, 0},
                          Case{0.05, 120, false, false, 0}, Case{0.01, 24, false, false, 0}}) {
        SCOPED_TRACE(c.time);
        model.SetTime(1, c.time);
        EXPECT_EQ(e->Geometry().width, c.width);
        EXPECT_EQ(e->DragArea()->isVisibleTo(e), c.grip);
        EXPECT_EQ(panel->isVisibleTo(e), c.panel);
        if (c.panel) {
            EXPECT_EQ(panel->width(), c.panelWidth);
        }
        // panelWidth is 0 for a hidden panel, so the time box counts as enabled only at the full
        // width.
        EXPECT_EQ(panel->TextBox(KVLightElementPanel::TimeBox)->isEnabled(), c.panelWidth == 125);
    }
}

TEST_F(ElementTest, TimesAreShownOnTheirGrid) {
    model.InsertTrack(1, 1.0, 0, QString(), -1);
    struct Case {
        double written;
        double stored;
        const char* text;
    };
    // Times are held to 0.01 through 2.50 and cut, not rounded, to hundredths: 0.999 becomes 0.99
    // where rounding would give 1.00.
    for (const Case& c : {Case{0, 0.01, "0.01"}, Case{3, 2.5, "2.50"}, Case{1.234, 1.23, "1.23"},
                          Case{0.999, 0.99, "0.99"}}) {
        SCOPED_TRACE(c.written);
        model.SetTime(1, c.written);
        EXPECT_EQ(model.GetTrack(1).time(), c.stored);
        EXPECT_EQ(Element(1)->Text(KVLightElementPanel::TimeBox), QString::fromLatin1(c.text));
    }
}

TEST_F(ElementTest, TextIsCommittedOnlyWhenTheFocusMovesToAnotherControl) {
    model.InsertTrack(1, 1.0, 50, QString(), -1);
    QLineEdit* brightness = Box(1, KVLightElementPanel::BrightnessBox);
    QTest::mouseClick(brightness, Qt::LeftButton);
    brightness->selectAll();
    // The text starts with a letter, so it is read as 0, and the commit writes that 0 back into
    // the box.
    QTest::keyClicks(brightness, "x7");

    // The window losing the focus is no move to another control.
    brightness->clearFocus();
    EXPECT_TRUE(reports.empty());

    // The box needs the focus again, or the click on the time box would not be a move away from
    // it.
    brightness->setFocus();
    QTest::mouseClick(Box(1, KVLightElementPanel::TimeBox), Qt::LeftButton);
    EXPECT_EQ(reports, std::vector<std::string>{"brightness 1 0"});
    EXPECT_EQ(brightness->text(), "0");
    EXPECT_EQ(model.GetTrack(1).brightness(), 0);

    // Leaving the element commits the rest; an unchanged time reports nothing.
    Box(1, KVLightElementPanel::TimeBox)->selectAll();
    QTest::keyClicks(Box(1, KVLightElementPanel::TimeBox), "1.05");
    host.outside->setFocus();
    EXPECT_EQ(reports.back(), "time 1 1.05");
    EXPECT_EQ(reports.size(), 2u);
}

// A time is read as the box's number: digits and a point, blanks inside
// skipped only before it; an exponent is not part of it.
TEST_F(ElementTest, ATypedTimeIsReadAsItsLeadingDigitsAndPoint) {
    const struct {
        const char* typed;
        const char* reported;
    } cases[] = {
        {"1e3x", "time 1 1"}, {"1.5e1s", "time 1 1.5"}, {"2e-1", "time 1 0.2"}, {" 0.25 s", "time 1 0.25"}};
    model.InsertTrack(1, 2.0, 50, QString(), -1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each round starts again from 2 s with an empty list, so the report belongs to the text
        // just typed.
        model.SetTime(1, 2.0);
        reports.clear();
        QLineEdit* time = Box(1, KVLightElementPanel::TimeBox);
        QTest::mouseClick(time, Qt::LeftButton);
        time->selectAll();
        QTest::keyClicks(time, c.typed);
        host.outside->setFocus();
        EXPECT_EQ(reports, std::vector<std::string>{c.reported});
    }
}

TEST_F(ElementTest, GripDragMovesInHundredthsAndReportsOneTimeOnRelease) {
    model.InsertTrack(1, 1.0, 50, QString(), -1);
    model.InsertTrack(2, 1.0, 50, QString(), -1);
    KVLightTrackElement* e = Element(1);
    QWidget* grip = e->DragArea();
    QTest::mousePress(grip, Qt::LeftButton, Qt::NoModifier, QPoint(4, 5));
    for (int x = 6; x <= 30; x += 3)
        QTest::mouseMove(grip, QPoint(x, 5));
    EXPECT_TRUE(reports.empty());
    // Read from the box, not computed from the mouse path: the checks below tie width, neighbour
    // and report to whatever time the drag gave.
    const double shown = e->Text(KVLightElementPanel::TimeBox).toDouble();
    EXPECT_GT(shown, 1.0);
    // The box and the track follow the drag; the model waits for the editor.
    EXPECT_EQ(e->Geometry().width, static_cast<int32_t>(std::lround(shown * 2400)));
    EXPECT_EQ(view->GetTrackLeft(2), e->Geometry().width);
    EXPECT_EQ(model.GetTrack(1).time(), 1.0);

    QTest::mouseRelease(grip, Qt::LeftButton, Qt::NoModifier, QPoint(30, 5));
    // QString::number drops trailing zeros, so a box showing 1.10 is expected as 1.1 in the
    // report.
    EXPECT_EQ(reports, std::vector<std::string>{"time 1 " + QString::number(shown).toStdString()});
}

TEST_F(ElementTest, GripDragNeverShrinksBelowOneHundredth) {
    model.InsertTrack(1, 0.1, 50, QString(), -1);
    QWidget* grip = Element(1)->DragArea();
    QTest::mousePress(grip, Qt::LeftButton, Qt::NoModifier, QPoint(4, 5));
    // 404 pixels to the left are 6060 twips, far more than the segment's 240, so the time stops at
    // 0.01 s, or 24 twips.
    QTest::mouseMove(grip, QPoint(-400, 5));
    QTest::mouseRelease(grip, Qt::LeftButton, Qt::NoModifier, QPoint(-400, 5));
    EXPECT_EQ(Element(1)->Geometry().width, 24);
    EXPECT_EQ(reports, std::vector<std::string>{"time 1 0.01"});
}

TEST_F(ElementTest, SliderSetsTheTypedBrightnessAndCommitsOnRelease) {
    model.InsertTrack(1, 1.0, 20, QString(), -1);
    QLabel* slider = Element(1)->Panel()->GradientPicture();
    ASSERT_EQ(Element(1)->Panel()->SliderInnerHeight(), 720);
    const int top = slider->contentsRect().top();
    // The slider is 720 twips high inside its frame, and 24 pixels are 360 twips, half way down:
    // 50 %. Its top is 100 %.
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, QPoint(3, top + 24)); // 360 twips down
    EXPECT_EQ(Element(1)->Text(KVLightElementPanel::BrightnessBox), "50");
    QTest::mouseMove(slider, QPoint(3, top));
    EXPECT_EQ(Element(1)->Text(KVLightElementPanel::BrightnessBox), "100");
    EXPECT_TRUE(reports.empty());
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(3, top));
    EXPECT_EQ(reports, std::vector<std::string>{"brightness 1 100"});
}

TEST_F(ElementTest, PromptsAskWithTheirOwnWordsAndCommitAChangedEntry) {
    model.InsertTrack(1, 1.0, 50, QString(), -1);
    KVLightTrackElement* e = Element(1);
    // One answer for each prompt below, in order. std::nullopt stands for Cancel, while an empty
    // string is an entry that was accepted.
    ui.inputAnswers = {QStringLiteral("75"), QStringLiteral("75"), std::nullopt, QString()};
    e->Action("mnuPopupChangeBrightness")->trigger();
    e->Action("mnuPopupChangeBrightness")->trigger(); // unchanged entry
    e->Action("mnuPopupChangeTime")->trigger();       // cancelled
    e->Action("mnuPopupChangeTime")->trigger();       // empty entry

    ASSERT_EQ(ui.inputRequests.size(), 4u);
    EXPECT_EQ(ui.inputRequests[0].title, "Change Brightness");
    EXPECT_EQ(ui.inputRequests[0].prompt, "What percent brightness should this segment be?");
    EXPECT_EQ(ui.inputRequests[0].defaultText, "50");
    EXPECT_EQ(ui.inputRequests[2].title, "Change Time");
    EXPECT_EQ(ui.inputRequests[2].prompt,
              "How many seconds should this segment take? (minimum 0.01, maximum 2.50)");
    EXPECT_EQ(ui.inputRequests[2].defaultText, "1.00");
    // Four prompts give two reports: the second 75 equals the brightness already set, and Cancel
    // changes nothing. The empty entry reads as 0 and is held to the minimum of 0.01.
    EXPECT_EQ(reports, (std::vector<std::string>{"brightness 1 75", "time 1 0.01"}));
    EXPECT_EQ(e->Text(KVLightElementPanel::TimeBox), "0.01");
}

TEST_F(ElementTest, ContextMenuHasItsCaptionsInOrder) {
    model.InsertTrack(1, 1.0, 50, QString(), -1);
    std::vector<std::pair<QString, QString>> entries;
    for (QAction* a : Element(1)->PopupMenu()->actions()) {
        entries.emplace_back(a->objectName(), a->isSeparator() ? QStringLiteral("-") : a->text());
        // A submenu's entries follow directly after the entry that opens it, so the list below is
        // in reading order.
        if (a->menu())
            for (QAction* s : a->menu()->actions())
                entries.emplace_back(s->objectName(), s->isSeparator() ? QStringLiteral("-") : s->text());
    }
    const std::vector<std::pair<QString, QString>> expected{
        {"mnuPopupChangeBrightness", "Change &Brightness..."},
        {"mnuPopupChangeTime", "Change Ti&me..."},
        {"mnuPopupSeparator1", "-"},
        {"mnuPopupFunction", "&Function"},
        {"mnuPopupFunctionNormalBehavior", "&Normal Behavior"},
        {"mnuPopupFunctionSeparator1", "-"},
        {"mnuPopupFunctionProportional", "&Proportional"},
        {"mnuPopupFunctionProportionalFromTripPoint", "P&roportional from Trip Point"},
        {"mnuPopupSeparatorFunction", "-"},
        {"mnuPopupAddSegment", "&Add"},
        {"mnuPopupInsertSegment", "&Insert"},
        {"mnuPopupDeleteSegment", "&Delete"},
        {"mnuPopupSeparator2", "-"},
        {"mnuPopupCut", "Cu&t"},
        {"mnuPopupCopy", "&Copy"},
        {"mnuPopupPaste", "&Paste"}};
    EXPECT_EQ(entries, expected);
}

TEST_F(ElementTest, OpeningTheMenuAsksForPasteAndHidesFunctionsOnBinaryTracks) {
    bool& canPaste = commands.canPaste;
    model.InsertTrack(1, 1.0, 50, QString(), -1);
    KVLightTrackElement* e = Element(1);
    e->OpenPopup(QPoint(10, 10));
    EXPECT_FALSE(e->Action("mnuPopupPaste")->isEnabled());
    EXPECT_TRUE(e->FunctionMenu()->menuAction()->isVisible());
    e->PopupMenu()->close();

    canPaste = true;
    model.SetBinary(true);
    // The menu has to be opened again: Paste and the function entries are brought up to date when
    // it opens.
    e->OpenPopup(QPoint(10, 10));
    EXPECT_TRUE(e->Action("mnuPopupPaste")->isEnabled());
    EXPECT_FALSE(e->FunctionMenu()->menuAction()->isVisible());
    EXPECT_FALSE(e->Action("mnuPopupSeparatorFunction")->isVisible());
    e->PopupMenu()->close();
}

TEST_F(ElementTest, FunctionEntriesRequestOnlyAnotherCodeAndShowTheCurrentOne) {
    model.InsertTrack(1, 1.0, 50, QString(), -1);
    KVLightTrackElement* e = Element(1);
    // The segment has no code yet, so asking for normal behaviour changes nothing and is not
    // reported.
    e->Action("mnuPopupFunctionNormalBehavior")->trigger();
    e->Action("mnuPopupFunctionProportionalFromTripPoint")->trigger();
    EXPECT_EQ(reports, std::vector<std::string>{"function 1 PT"});

    struct Case {
        const char* code;
        const char* checked; // nullptr: none
        const char* label;
    };
    QLabel* label = e->Panel()->FunctionLabel();
    for (const Case& c : {Case{"P", "mnuPopupFunctionProportional", "PROPORTIONAL"},
                          Case{"PT", "mnuPopupFunctionProportionalFromTripPoint", "PROP FROM TRIP"},
                          Case{"X", nullptr, "UNKNOWN FUNCTION"},
                          Case{"", "mnuPopupFunctionNormalBehavior", "UNKNOWN FUNCTION"}}) {
        SCOPED_TRACE(c.code);
        // Unknown codes colour the segment at random.
        random.draws.assign(100, 1u << 23);
        model.SetFunctionCode(1, QLatin1String(c.code));
        // For X, checked is null and no entry may carry the mark.
        for (const char* name : {"mnuPopupFunctionNormalBehavior", "mnuPopupFunctionProportional",
                                 "mnuPopupFunctionProportionalFromTripPoint"})
            EXPECT_EQ(e->Action(name)->isChecked(), c.checked != nullptr && qstrcmp(c.checked, name) == 0)
                << name;
        // The label says UNKNOWN FUNCTION for the empty code too, but the bar is hidden then.
        EXPECT_EQ(label->text(), QLatin1String(c.label));
        // The function bar shows only for a code on a wide enough element.
        EXPECT_EQ(e->Panel()->FunctionPicture()->isVisibleTo(e), *c.code != '\0');
    }
}

TEST_F(ElementTest, CuttingAnElementFromItsOwnMenuRemovesItSafely) {
    // The editor cuts the selected segment, the first.
    struct Cutting : RecordingCommands {
        explicit Cutting(LightTrack& track) : track(track) {}
        void CutSelectedSegments() override { track.RemoveTrack(1); }
        LightTrack& track;
    } cutting(model);
    // Edits still go to the recorder; only the commands are replaced, so that Cut really removes
    // the segment.
    view->SetEditing(1, &edits, &cutting);
    model.InsertTrack(1, 1.0, 50, QString(), -1);
    model.InsertTrack(2, 0.5, 60, QString(), -1);
    QPointer<KVLightTrackElement> first = Element(1);
    // The removal happens inside the handler of the element being removed, so the widget is hidden
    // at once and freed by a deferred delete. Freeing it directly would destroy the element while
    // its own code is still running.
    first->Action("mnuPopupCut")->trigger();
    EXPECT_EQ(view->GetTrackCount(), 1);
    EXPECT_EQ(Element(1)->brightness(), 60);
    EXPECT_EQ(Element(1)->Geometry().left, 0);
    ASSERT_TRUE(first); // still alive until its handler has returned
    EXPECT_FALSE(first->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
}

TEST_F(ElementTest, CtrlClickTogglesTheSelectionOnceEvenOnANarrowElement) {
    model.InsertTrack(1, 0.05, 50, QString(), -1); // narrower than the grip
    model.InsertTrack(2, 1.0, 50, QString(), -1);
    view->SetSelected(true);
    // One click must switch the state once; if it were handled twice, the selection would come
    // back unchanged.
    for (bool expected : {true, false, true}) {
        Click(1, Qt::ControlModifier);
        EXPECT_EQ(Element(1)->Selected(), expected);
    }
    // A plain click selects only the clicked element.
    Click(2);
    // Element 1 is left selected by the loop, so this shows the plain click clearing it.
    EXPECT_EQ(SelectedElements(), std::vector<int32_t>{2});
}

TEST_F(ElementTest, SelectionRectangleShowsOnlyWhereTheTrackWantsIt) {
    model.InsertTrack(1, 1.0, 0, QString(), -1);
    // Brightness 0 paints the body black, so the outline would be the only colour at the tested
    // pixel. The element remembers that it is selected though nothing is drawn while its track is
    // not.
    Element(1)->SetSelected(true);
    EXPECT_FALSE(Element(1)->SelectionShown());
    EXPECT_EQ(PixelAt(Element(1), 1, 50), 0x000000u);

    view->SetSelected(true); // keeps the first selected element selected
    EXPECT_TRUE(Element(1)->SelectionShown());
    EXPECT_EQ(PixelAt(Element(1), 1, 50), 0x0000FFu);
}

TEST_F(ElementTest, EvaluationPlaysInTheHalfOfTheStickOfItsTrack) {
    model.InsertTrack(1, 1.0, 100, QStringLiteral("PT"), 0);
    // 75 is half way from the trip point 50 to the top, so the result is half way from 0 to 100.
    EXPECT_EQ(Element(1)->EvaluateBrightness(75, 50), 50);
    EXPECT_EQ(Element(1)->EvaluateBrightness(40, 50), 0);
    LightTrack& bottom = doc.document.Program().Track(2);
    bottom.InsertTrack(1, 1.0, 100, QStringLiteral("PT"), 0);
    view->SetModel(&bottom);
    // For the bottom track 25 is half way between the trip point and the bottom end; 60 is above
    // the trip point and gives 0.
    EXPECT_EQ(Element(1)->EvaluateBrightness(25, 50), 50);
    EXPECT_EQ(Element(1)->EvaluateBrightness(60, 50), 0);
}

} // namespace
