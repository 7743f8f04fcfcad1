// A track view over a model track: one element per segment, laid out without
// gaps, its totals, its selection rules and its menu.

#include "tests/app/light/ui/TrackFixture.h"

#include "app/core/base/debug/KVDebug.h"

#include <QAction>
#include <QMenu>

using namespace app;
using namespace trackstest;

namespace {

using TrackViewTest = TrackTest;

// A name keeps the number it got on creation, whatever the position. The second insert at 1 makes
// TrackElement3, removing position 2 drops TrackElement1, and the last add becomes TrackElement4
// although it stands third.
TEST_F(TrackViewTest, ElementsAreNamedByACounterThatIsNeverReused) {
    // Passing -1 asks for the defaults, which the checks below pin as time 1.0 and both levels 0.
    model.InsertTrack(1, -1, -1, QString(), -1);
    EXPECT_EQ(Element(1)->objectName(), "TrackElement1");
    EXPECT_EQ(Element(1)->time(), 1.0);
    EXPECT_EQ(Element(1)->brightness(), 0);
    EXPECT_EQ(Element(1)->brightness2(), 0);
    model.AddTrack(0.5, 10);
    model.InsertTrack(1, 0.5, 20, QString(), -1);
    model.RemoveTrack(2);
    model.AddTrack(0.5, 30);
    EXPECT_EQ(Element(3)->objectName(), "TrackElement4");
    EXPECT_EQ(Element(1)->brightness(), 20);
    EXPECT_EQ(Element(2)->brightness(), 10);
}

TEST_F(TrackViewTest, BinaryTracksTakeNeitherFunctionNorSecondBrightness) {
    model.SetBinary(true);
    // A binary track knows only off and full: the 70 is stored as 100, while "P" and its second
    // level 40 are dropped.
    model.InsertTrack(1, 0.5, 70, QStringLiteral("P"), 40);
    EXPECT_EQ(Element(1)->brightness(), 100);
    EXPECT_EQ(Element(1)->functionCode(), QString());
    EXPECT_EQ(Element(1)->brightness2(), 0);
    EXPECT_EQ(Element(1)->Text(KVLightElementPanel::BrightnessBox), "100");
}

TEST_F(TrackViewTest, TotalsFollowTheElements) {
    EXPECT_EQ(view->BlockCount(), 1);
    model.InsertTrack(1, 1.0, 0, QString(), -1);
    model.InsertTrack(2, 0.5, 0, QStringLiteral("P"), -1);
    // The fixture's time scale is 2400 twips per unit of time, so 1.0 and 0.5 give 2400 + 1200 =
    // 3600, and the second element starts where the first ends.
    EXPECT_EQ(view->ContentWidth(), 3600);
    EXPECT_EQ(view->GetTrackLeft(1), 0);
    EXPECT_EQ(view->GetTrackLeft(2), 2400);
    EXPECT_FLOAT_EQ(view->TimeLimit(), 1.5f);
    model.InsertTrack(3, 1.0, 0, QStringLiteral("PT"), -1);
    EXPECT_EQ(view->BlockCount(), 5);

    // A change that a record writes into the model moves its neighbours.
    int widthChanges = 0;
    QObject::connect(view, &KVLightTrack::ContentWidthChanged, [&] { ++widthChanges; });
    model.SetTime(1, 0.5);
    EXPECT_EQ(view->GetTrackLeft(2), 1200);
    // The times are now 0.5, 0.5 and 1.0: 1200 + 1200 + 2400.
    EXPECT_EQ(view->ContentWidth(), 4800);
    EXPECT_EQ(widthChanges, 1);
    view->SetTimeScale(1200);
    // Halving the scale halves every width: 2.0 x 1200 in total, with the third element starting
    // after 1.0 x 1200.
    EXPECT_EQ(view->ContentWidth(), 2400);
    EXPECT_EQ(Element(3)->Geometry().left, 1200);
}

TEST_F(TrackViewTest, ModelChangesShowInTheElementAndAreAnnounced) {
    model.InsertTrack(1, 1.0, 10, QString(), -1);
    std::vector<int32_t> announced;
    // Connected after the insert, so the list holds only what the later brightness change sends.
    QObject::connect(Element(1), &KVLightTrackElement::BrightnessChanged,
                     [&](int32_t b) { announced.push_back(b); });
    model.SetBrightness(1, 70);
    EXPECT_EQ(Element(1)->Text(KVLightElementPanel::BrightnessBox), "70");
    EXPECT_EQ(announced, std::vector<int32_t>{70});
    // 0.7 x 255 is 178.5, which has to end as 178 (0xB2) in each colour part, not 179.
    EXPECT_EQ(PixelAt(Element(1), 2, 2), 0xB2B2B2u); // 70 % of white
}

// A click behind the first selected element selects from that one up to the click and drops the
// rest, so 6 goes when 5 is clicked. A click before it extends the front and keeps the old end, a
// click on it changes nothing, and with no selection only the clicked element is taken.
TEST_F(TrackViewTest, ShiftClickExtendsFromTheFirstSelectedElement) {
    struct Case {
        std::vector<int32_t> before;
        int32_t clicked;
        std::vector<int32_t> after;
    };
    for (int32_t i = 0; i < 7; ++i)
        model.AddTrack(0.5, 0);
    for (const Case& c : {Case{{3, 4, 5, 6}, 5, {3, 4, 5}}, Case{{3, 4, 5, 6}, 1, {1, 2, 3, 4, 5, 6}},
                          Case{{3, 4, 5, 6}, 3, {3, 4, 5, 6}}, Case{{}, 4, {4}}}) {
        SCOPED_TRACE(c.clicked);
        // Each case starts with the focus off the elements, since the previous case's click may
        // have left it on one.
        host.outside->setFocus();
        // Writes true or false to every element, so nothing selected by the previous case
        // survives.
        for (int32_t i = 1; i <= view->GetTrackCount(); ++i)
            Element(i)->SetSelected(std::find(c.before.begin(), c.before.end(), i) != c.before.end());
        Click(c.clicked, Qt::ShiftModifier);
        EXPECT_EQ(SelectedElements(), c.after);
    }
}

TEST_F(TrackViewTest, RemovingTheLastSelectedElementSelectsTheOneBefore) {
    for (int32_t i = 0; i < 4; ++i)
        model.AddTrack(0.5, 0);
    view->SetSelectedIndex(4);
    model.RemoveTrack(4);
    EXPECT_EQ(SelectedElements(), std::vector<int32_t>{3});

    // From the middle, the selection goes with the element.
    view->SetSelectedIndex(2);
    model.RemoveTrack(2);
    EXPECT_EQ(SelectedElements(), std::vector<int32_t>{});
    Element(1)->SetSelected(true);
    Element(2)->SetSelected(true);
    // The element selected as number 2 moves up to number 1 and stays selected.
    model.RemoveTrack(1);
    EXPECT_EQ(SelectedElements(), std::vector<int32_t>{1});
}

TEST_F(TrackViewTest, RemovingTheFocusedElementLeavesTheSelectionAlone) {
    for (int32_t i = 0; i < 3; ++i)
        model.AddTrack(0.5, 0);
    Click(2);
    ASSERT_EQ(SelectedElements(), std::vector<int32_t>{2});
    model.RemoveTrack(2);
    EXPECT_EQ(SelectedElements(), std::vector<int32_t>{});
    // The focus falls back to the track view rather than to a neighbouring element, and no
    // neighbour becomes selected.
    EXPECT_EQ(QApplication::focusWidget(), view);
}

TEST_F(TrackViewTest, SelectingTheTrackKeepsOnlyTheFirstSelectedElement) {
    for (int32_t i = 0; i < 5; ++i)
        model.AddTrack(0.5, 0);
    Element(2)->SetSelected(true);
    Element(4)->SetSelected(true);
    EXPECT_EQ(view->SelectedIndexCount(), 2);
    // Positions in the selection count from 1: the second selected element is number 4.
    EXPECT_EQ(view->SelectedIndices(2), 4);
    int changes = 0;
    QObject::connect(view, &KVLightTrack::SelectionChanged, [&] { ++changes; });
    view->SetSelected(true);
    EXPECT_EQ(SelectedElements(), std::vector<int32_t>{2});
    // Writes are counted, not differences: only element 4 really changes, yet all five announce.
    EXPECT_EQ(changes, 5 + 1); // each element's write, then the track's own
    EXPECT_THROW(view->SelectedIndices(2), AbandonError);
}

TEST_F(TrackViewTest, BackgroundIsDarkRedAndDarkerWhenNotSelected) {
    model.AddTrack(0.5, 0);
    // The single element is 1200 twips or 80 pixels wide, so x = 300 shows bare background. Red
    // sits in the lowest byte of the colour value.
    EXPECT_EQ(PixelAt(view, 300, 50), 0x000040u);
    view->SetSelected(true);
    EXPECT_EQ(PixelAt(view, 300, 50), 0x000080u);
}

TEST_F(TrackViewTest, MenuOfTheEmptyPartAddsOrPastesAtTheEnd) {
    for (int32_t i = 0; i < 3; ++i)
        model.AddTrack(0.5, 0);
    commands.canPaste = true;
    // Three elements of 80 pixels end at 240, so x = 400 hits the empty part.
    QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, QPoint(400, 50));
    QMenu* menu = view->PopupMenu();
    ASSERT_TRUE(menu->isVisible());
    QStringList captions;
    for (QAction* a : menu->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(captions, (QStringList{"&Add", "-", "&Paste"}));
    EXPECT_TRUE(menu->actions().at(2)->isEnabled());
    menu->actions().at(2)->trigger();
    menu->actions().at(0)->trigger();
    menu->close();
    // Paste is triggered before add, hence this order. It targets track 1, segment 4, one past the
    // last.
    EXPECT_EQ(commands.calls, (std::vector<std::string>{"paste state", "paste 1 4", "add"}));
}

TEST_F(TrackViewTest, ANewModelReplacesTheElements) {
    model.AddTrack(0.5, 0);
    LightTrack other(random, false);
    other.AddTrack(1.0, 40);
    other.AddTrack(1.0, 60);
    view->SetModel(&other);
    ASSERT_EQ(view->GetTrackCount(), 2);
    EXPECT_EQ(Element(2)->brightness(), 60);
    EXPECT_EQ(view->ContentWidth(), 4800);
    // Changes of the old model no longer reach the view.
    model.AddTrack(1.0, 0);
    EXPECT_EQ(view->GetTrackCount(), 2);
    // The local model is destroyed before the fixture's view, so the view must let go of it first.
    view->SetModel(nullptr);
}

} // namespace
