/*
 * Tests a control that holds one percentage and shows it in a text box, on a slider and in the
 * slider's tooltip. The slider runs upside down: its position is 100 minus the value. Writing the
 * value, typing or moving the slider brings the other parts into line and raises Change, while
 * Commit comes only when the user leaves a part. The fixture counts both signals, so tests can
 * tell an edit in progress from a finished one.
 */
#include "app/ui/controls/TripPointControl.h"
#include "app/ui/CaptionFit.h"
#include "testkit/qt/QtTestApp.h"

#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QToolTip>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

using namespace app;

namespace {

class TripPointControlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testkit::EnsureQApplication(); }
    void Leave(QWidget* part) {
        // The reason matters: a focus loss from switching windows would not count as leaving.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(part, &out);
    }

    void SetUp() override {
        // Connected after the control is built, so the counters start at 0 whatever its
        // constructor raised.
        QObject::connect(&control, &TripPointControl::Change, [this] { ++changes; });
        QObject::connect(&control, &TripPointControl::Commit, [this] { ++commits; });
    }

    TripPointControl control;
    int changes = 0;
    int commits = 0;
};

TEST_F(TripPointControlTest, WrittenValuesAreClampedAndShownUpsideDown) {
    struct Case {
        int32_t written;
        int32_t read;
    };
    // 150 is cut to 100 and puts the slider at 0; -3 is raised to 0 and puts it at 100. The two
    // ends must not be mixed up.
    for (const Case& c : {Case{150, 100}, Case{-3, 0}, Case{30, 30}, Case{70, 70}, Case{100, 100}}) {
        control.SetValue(c.written);
        EXPECT_EQ(control.Value(), c.read) << c.written;
        EXPECT_EQ(control.TripPointSlider()->value(), 100 - c.read) << c.written;
        EXPECT_EQ(control.TripPointValue()->text(), QString::number(c.read)) << c.written;
        EXPECT_EQ(control.TripPointSlider()->toolTip(), QString::number(c.read) + "%") << c.written;
    }
    EXPECT_EQ(commits, 0);
}

TEST_F(TripPointControlTest, AWriteRaisesChangeOnlyWhenTheNumberShownChanges) {
    control.SetValue(40);
    EXPECT_EQ(changes, 1);
    control.SetValue(40);
    control.SetValue(-7); // shows 0
    control.SetValue(0);
    // One change from 0 to 40 and one from 40 to 0. Writing 40 again changes nothing, and after -7
    // was shown as 0, neither does writing 0.
    EXPECT_EQ(changes, 2);
}

TEST_F(TripPointControlTest, TypedTextIsReadAsItsLeadingNumberAndRewritten) {
    struct Case {
        const char* typed;
        int32_t value;
        const char* shown;
    };
    // Halves go to the even neighbour: 5.5 gives 6 but 4.5 gives 4. Reading stops at the first
    // character that is not part of the number, so "12ab" is 12, and text without a leading number
    // is 0. The twenty-digit number is beyond 32 bits and must still end at 100 instead of
    // wrapping.
    const Case cases[] = {
        {"5.5", 6, "6"},  {"4.5", 4, "4"},    {"", 0, "0"},    {"150", 100, "100"},
        {"abc", 0, "0"},  {"12ab", 12, "12"}, {"-20", 0, "0"}, {"99999999999999999999", 100, "100"},
        {"42", 42, "42"}, {"1e2", 1, "1"}, // digits and a point only: a pasted exponent is not read
        {"5E+1", 5, "5"},
    };
    for (const Case& c : cases) {
        // No case ends at 50, so each one is sure to change the value.
        control.SetValue(50);
        changes = 0;
        control.TripPointValue()->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(control.Value(), c.value) << c.typed;
        EXPECT_EQ(control.TripPointValue()->text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_GE(changes, 1) << c.typed;
    }
    // Typing alone never commits, however often the text was rewritten.
    EXPECT_EQ(commits, 0);
}

TEST_F(TripPointControlTest, MovingTheSliderChangesAndLeavingCommits) {
    // The lowest slider position stands for the highest value.
    control.TripPointSlider()->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(control.Value(), 100);
    changes = 0;
    // Position 25 gives the value 75.
    control.TripPointSlider()->setSliderPosition(25);
    EXPECT_EQ(control.Value(), 75);
    EXPECT_EQ(control.TripPointValue()->text(), "75");
    EXPECT_EQ(control.TripPointSlider()->toolTip(), "75%");
    EXPECT_GE(changes, 1);
    EXPECT_EQ(commits, 0);
    Leave(control.TripPointSlider());
    EXPECT_EQ(commits, 1);
}

TEST_F(TripPointControlTest, TheWheelMovesTheSliderOnlyOnceChosenAndLeavingCommits) {
    // A wheel turned over the slider on its way across the window leaves it
    // alone; once the user has chosen the slider, the wheel moves it and the
    // edit ends with a Commit when the user works elsewhere.
    QWidget window;
    control.setParent(&window);
    // Declared after the window and so destroyed before it, also when an assertion ends the test
    // early. Otherwise the window would delete a member of the fixture as its child.
    struct Unparent { // the fixture owns the control, not the window
        QWidget& part;
        ~Unparent() { part.setParent(nullptr); }
    } unparent{control};
    QLineEdit elsewhere(&window);
    elsewhere.move(100, 0);
    window.show();
    window.activateWindow();
    // The window system activates the window in its own time, so events are processed for up to 20
    // rounds before the test gives up.
    for (int i = 0; i < 20 && !window.isActiveWindow(); ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(window.isActiveWindow());
    // Focus starts on a neighbour, so that the slider counts as not chosen.
    elsewhere.setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(elsewhere.hasFocus());
    changes = 0;
    commits = 0;

    QSlider* slider = control.TripPointSlider();
    const auto turn = [slider] {
        const QPointF at(slider->width() / 2.0, slider->height() / 2.0);
        // 120 is one notch of a common wheel, turned away from the user.
        QWheelEvent wheel(at, slider->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // As the window system delivers it (sendEvent would make it a synthetic one).
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(slider, &wheel);
    };
    turn();
    EXPECT_EQ(control.Value(), 0);
    EXPECT_FALSE(slider->hasFocus());
    EXPECT_TRUE(elsewhere.hasFocus());
    EXPECT_EQ(changes, 0);

    slider->setFocus();
    QCoreApplication::processEvents();
    turn();
    // Turning up raises the value, although the slider's position falls from 100. Only the
    // direction is checked, not the size of the step.
    EXPECT_GT(control.Value(), 0);
    EXPECT_GE(changes, 1);
    EXPECT_EQ(commits, 0);
    // Leaving the slider commits even though the focus stays within the control.
    control.TripPointValue()->setFocus(); // on to another part of the control
    QCoreApplication::processEvents();
    EXPECT_EQ(commits, 1);
}

TEST_F(TripPointControlTest, DraggingTheSliderShowsTheValueBesideIt) {
    control.show();
    QSlider* slider = control.TripPointSlider();
    // Marks the slider as held by the mouse, which makes the moves below a drag.
    slider->setSliderDown(true);
    for (const int position : {25, 60}) {
        slider->setSliderPosition(position);
        EXPECT_TRUE(QToolTip::isVisible()) << position;
        // The tip shows the value, not the position: 25 reads as "75%" and 60 as "40%".
        EXPECT_EQ(QToolTip::text(), QString::number(100 - position) + "%");
    }
    slider->setSliderDown(false);
}

TEST_F(TripPointControlTest, LeavingTheBoxCommitsOnceWithTheTypedValue) {
    // Setting the text already changes the value; leaving only adds the Commit.
    control.TripPointValue()->setText("33");
    Leave(control.TripPointValue());
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(control.Value(), 33);
    // Switching windows is not leaving.
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(control.TripPointValue(), &away);
    EXPECT_EQ(commits, 1);
}

TEST_F(TripPointControlTest, SimulationModeSwitchesTheCaption) {
    EXPECT_FALSE(control.Simulating());
    EXPECT_EQ(control.TripPointLabel()->text(), "Trip Point:");
    control.SetSimulating(true);
    // Set twice to show that the mode is stored and not toggled.
    control.SetSimulating(true);
    EXPECT_TRUE(control.Simulating());
    EXPECT_EQ(control.TripPointLabel()->text(), "Stick At:");
    control.SetSimulating(false);
    EXPECT_EQ(control.TripPointLabel()->text(), "Trip Point:");
}

TEST_F(TripPointControlTest, TheControlKeepsItsWidthAndLaysOutItsParts) {
    // 855 twips wide; label 255 high, box 495 x 285 twips 105 above the
    // bottom, slider 480 wide between label and box. The "%" sign is 120
    // twips wide, or wider where the desktop font needs it to show whole.
    control.show();
    const int percent = control.TripPointPercentLabel()->width();
    EXPECT_GE(percent, 8);
    // The sign may be wider than its 8 pixels but must not miss more than one pixel of what its
    // text needs.
    EXPECT_LE(CaptionFit::Shortfall(*control.TripPointPercentLabel()), 1.0) << percent;
    for (const int height : {300, 160, 20}) {
        // The width asked for is ignored: 855 twips at 15 to a pixel make 57.
        control.resize(400, height);
        EXPECT_EQ(control.width(), 57);
        EXPECT_EQ(control.TripPointFrame()->geometry(), QRect(0, 0, 57, height));
        const QRect box = control.TripPointValue()->geometry();
        // Box and percent sign are centred together. With a sign 8 wide and a height of 300, the
        // box starts at x = (57 - 41) / 2 = 8 and y = 300 - 19 - 7 = 274.
        EXPECT_EQ(box, QRect((57 - (33 + percent)) / 2, height - 19 - 7, 33, 19)) << height;
        EXPECT_EQ(control.TripPointPercentLabel()->pos(), QPoint(box.right() + 1, box.top() + 1));
        EXPECT_EQ(control.TripPointLabel()->geometry(), QRect(0, 0, 57, 17));
        // The slider fills what is left between label and box: 274 - 17 = 257 at a height of 300.
        // At a height of 20 the box's top is at -6, so the slider's height is held at 0.
        EXPECT_EQ(control.TripPointSlider()->geometry(),
                  QRect((57 - 32) / 2, 17, 32, std::max(0, box.top() - 17)))
            << height;
    }
}

} // namespace
