/*
 * Drives the EEPROM programming page against a recording UI, a fake programming API and scripted
 * random numbers. A click on the button draws a serial number, passes it to the API with the other
 * device strings and turns the result into a status text plus either a beep or a message box. The
 * fakes keep what they were given, so the tests check both the outcome and the state of the cursor
 * around it. Layout is checked in pixels derived from twips, at 15 twips to the pixel.
 */
#include "app/ui/pages/ProgrammerControl.h"
#include "app/core/base/debug/KVDebug.h"
#include "testkit/link/ProgrammingApi.h"
#include "testkit/qt/QtTestApp.h"
#include "testkit/random/ScriptedRandom.h"
#include "testkit/ui/RecordingUi.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace app;

namespace {

class ProgrammerControlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testkit::EnsureQApplication(); }
    static QPixmap Logo() {
        QPixmap logo(200, 60); // 900 twips high
        logo.fill(Qt::darkBlue);
        return logo;
    }

    testkit::RecordingUi ui;
    testkit::ProgrammingApi api;
    // Serial numbers KV0000001, then KV0000002.
    testkit::ScriptedRandom random{{0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 2}};
    // Built from the three members above, so it has to stay declared after them.
    ProgrammerControl page{api, ui, random, Logo()};
};

TEST_F(ProgrammerControlTest, ShowsItsCaptionAndFollowsReadiness) {
    EXPECT_EQ(page.Label1()->text(), "KVLink Programmer");
    EXPECT_EQ(page.StateLabel()->text(), "");
    EXPECT_EQ(page.ProgramButton()->text(), "Program EEPROM");
    EXPECT_TRUE(page.ProgramButton()->isEnabled()); // before the first report
    EXPECT_FALSE(page.UnloadUI());                  // stays once shown
    for (const bool ready : {false, true, false}) {
        // A leftover status is planted before each report, to show that a readiness report clears
        // it whichever way readiness goes.
        page.StateLabel()->setText("Programming complete.");
        page.UpdateReadyState(ready);
        EXPECT_EQ(page.ProgramButton()->isEnabled(), ready);
        EXPECT_EQ(page.StateLabel()->text(), "");
    }
}

TEST_F(ProgrammerControlTest, ProgrammingReportsSuccessWithABeep) {
    page.ProgramButton()->click();
    ASSERT_EQ(api.programmed.size(), 1u);
    EXPECT_EQ(api.programmed[0][0], "KVLink");
    EXPECT_EQ(api.programmed[0][3], "KV0000001");
    EXPECT_EQ(page.StateLabel()->text(), "Programming complete.");
    EXPECT_EQ(ui.beeps, std::vector<BeepKind>{BeepKind::Default});
    // The busy cursor goes on once and off once, in that order.
    EXPECT_EQ(ui.cursorCalls, (std::vector<bool>{true, false}));
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(ProgrammerControlTest, AFailureIsShownWithTheCursorBackToNormal) {
    // The API answers 0 for failure; the retry below succeeds with -1.
    api.result = 0;
    page.ProgramButton()->click();
    EXPECT_EQ(page.StateLabel()->text(), "Error programming device.");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Error programming device.");
    EXPECT_EQ(ui.boxes[0].title, "Error");
    EXPECT_EQ(ui.boxes[0].icon, MessageIcon::Exclamation);
    // The cursor must be back to normal before the box opens, or the user would face a busy cursor
    // while it waits for an answer.
    EXPECT_FALSE(ui.boxes[0].busyWhenShown);
    EXPECT_TRUE(ui.beeps.empty());
    // A second try programs again: nothing is remembered from the failure.
    api.result = -1;
    page.ProgramButton()->click();
    EXPECT_EQ(api.programmed.size(), 2u);
    // The failed attempt used up the first serial number, so the retry carries the next one.
    EXPECT_EQ(api.programmed[1][3], "KV0000002");
    EXPECT_EQ(page.StateLabel()->text(), "Programming complete.");
}

TEST_F(ProgrammerControlTest, LaysOutBelowTheLogoAndInTheCorner) {
    page.show();
    page.resize(600, 400);
    // Logo 900 twips: title at 1080, status at 1560 twips; the button 205
    // twips from the bottom right corner.
    EXPECT_EQ(page.Label1()->pos(), QPoint(8, 72));
    // 1080 / 15 = 72 and 1560 / 15 = 104 pixels from the top.
    EXPECT_EQ(page.StateLabel()->pos(), QPoint(8, 104));
    const QRect button = page.ProgramButton()->geometry();
    EXPECT_EQ(button.size(), QSize(113, 33));
    // 205 / 15 is 13.67, rounded to 14 pixels, so the button's corner lands at (473, 353).
    EXPECT_EQ(button.topLeft(), QPoint(600 - 113 - 14, 400 - 33 - 14));
}

} // namespace
