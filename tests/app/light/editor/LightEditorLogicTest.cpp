// The light editor's logic without widgets: the question asked before an undo
// or redo that happens outside the view on screen.

#include "app/light/editor/LightSwitchQuestion.h"

#include <gtest/gtest.h>

namespace {

using app::LightSwitchQuestion;
using app::LightView;

// Checks a table of cases for the decision made before an undo or redo: given the view on screen,
// the active channel, and the change's channel and setting name, which text to ask with and which
// tab to go to. Each row goes through one call, and its result is compared as a whole. An empty
// text means that the change may be applied without asking. Tabs 1 to 6 are the channels, 8 is the
// transmitter, 9 the simulator, and 0 means there is no tab to go to.
const char* const kBreaks = "\r\n\r\n";

TEST(LightSwitchQuestionTest, AsksWhereTheChangeHappensAndNamesTheTab) {
    // Table rows are written for undo, so this opening is shared; the redo wording has its own
    // check after the loop.
    const QString p = QStringLiteral("The change you are about to undo");
    const QString br = QString::fromLatin1(kBreaks);
    const struct {
        LightView view;
        int32_t active;
        int32_t channel;
        // With channel 0 the name decides the target: "XMit Min" gives tab 8, "Sim Background"
        // gives tab 9, and an empty name gives tab 0.
        const char* name;
        QString text;
        int32_t tab;
    } cases[] = {
        {LightView::Channel, 1, 3, "Trip Point",
         p + " occurs on channel 3. You are presently editing channel 1." + br +
             "Would you like to switch channels and make the change?",
         3},
        {LightView::Channel, 2, 2, "Trip Point", QString(), 2},
        {LightView::Channel, 2, 2, "", QString(), 2},
        {LightView::Channel, 4, 0, "Sim Background",
         p + " occurs in the simulator. You are presently editing channel 4." + br +
             "Would you like to go to the simulator and make the change?",
         9},
        {LightView::Channel, 4, 0, "XMit Min",
         p + " occurs in the transmitter. You are presently editing channel 4." + br +
             "Would you like to go to the transmitter and make the change?",
         8},
        {LightView::AllChannels, 0, 2, "", QString(), 0},
        {LightView::AllChannels, 0, 0, "XMit Max",
         p + " occurs in the transmitter. " + br +
             "Would you like to go to the transmitter and make the change?",
         8},
        {LightView::AllChannels, 0, 0, "Sim Light 1",
         p + " occurs in the simulator. " + br + "Would you like to go to the simulator and make the change?",
         9},
        {LightView::Simulator, 0, 0, "Sim Light 1", QString(), 9},
        {LightView::Simulator, 0, 0, "XMit Min",
         p + " occurs in the transmiter. You are presently in the simulator." + br +
             "Would you like to go to the transmitter and make the change?",
         8},
        {LightView::Simulator, 0, 5, "Hysteresis",
         p + " occurs on channel 5. You are presently in the simulator." + br +
             "Would you like to go to channel 5 and make the change?",
         5},
        {LightView::Transmitter, 0, 0, "XMit Max", QString(), 8},
        {LightView::Transmitter, 0, 0, "Sim Light 1",
         p + " occurs in the simulator. You are presently in the transmitter." + br +
             "Would you like to go to the simulator and make the change?",
         9},
        {LightView::Transmitter, 0, 6, "",
         p + " occurs on channel 6. You are presently in the transmitter." + br +
             "Would you like to go to channel 6 and make the change?",
         6},
        // A record on no channel (the "Marker") is applied where the user is.
        {LightView::Channel, 1, 0, "", QString(), 0},
        {LightView::Transmitter, 0, 0, "", QString(), 0},
        {LightView::Simulator, 0, 0, "", QString(), 0},
    };
    for (const auto& c : cases) {
        // The rows fail at the same two lines, so the trace is what tells which row it was.
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.view) << " " << c.channel << " " << c.name);
        const auto q =
            LightSwitchQuestion::For(c.view, c.active, c.channel, QString::fromLatin1(c.name), true);
        // The full text is compared, so a change to spacing, line breaks or punctuation in the
        // question fails here.
        EXPECT_EQ(q.text, c.text);
        EXPECT_EQ(q.tab, c.tab);
    }
    // The last argument, false, selects "redo". Only the start of the text is checked, since the
    // table covers the rest.
    EXPECT_TRUE(
        LightSwitchQuestion::For(LightView::Channel, 1, 2, QString(), false)
            .text.startsWith(QStringLiteral("The change you are about to redo occurs on channel 2. ")));
}

} // namespace
