/*
 * Tests the debug output window together with the global KVDebug, a KVDebugger and the Startup
 * object that knows whether debug mode is on. Lines printed through KVDebug, and received bytes
 * reported through Startup, travel by way of the debugger to the form, which decides whether to
 * show them and opens itself for the first one it accepts. The fixture wires these together by
 * hand before each test.
 */
#include "app/ui/main/DebugForm.h"
#include "app/core/base/KVDebug.h"
#include "app/core/base/KVDebugger.h"
#include "app/core/base/Twips.h"
#include "app/core/startup/Startup.h"
#include "testkit/qt/QtTestApp.h"

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace kvapp;

namespace {

class DebugFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testkit::EnsureQApplication(); }
    void SetUp() override {
        KVDebug::Attach(nullptr, &startup);
        KVDebug::RegisterDebugger(&debugger);
        form.SetDebugger(&debugger);
    }
    // KVDebug outlives the fixture, so its pointers to debugger and startup are cleared before
    // those members are destroyed.
    void TearDown() override {
        KVDebug::RegisterDebugger(nullptr);
        KVDebug::Attach(nullptr, nullptr);
    }
    QString Log() const { return form.DebugText()->toPlainText(); }

    Startup startup;
    KVDebugger debugger;
    DebugForm form;
};

TEST_F(DebugFormTest, TheFirstLineOpensTheWindowAndDetailsWaitForTheBox) {
    EXPECT_EQ(form.windowTitle(), "Debug Output");
    EXPECT_FALSE(form.chkShowDetails()->isChecked());
    // The switch turns debug mode on; without it the lines below would be dropped.
    startup.ParseCommandLine("-debug");
    const uint8_t bytes[] = {1, 2};
    // Received bytes count as detail. With the box unchecked this line is dropped, not kept for
    // later, so it is missing from the log even after the box is checked.
    Startup::OnDebugReceived(bytes, 2);
    EXPECT_FALSE(form.isVisible()); // a hidden detail line opens nothing
    KVDebug::DebugPrint("Ready.");
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(Log(), "Ready.\n");
    // From here on details are accepted, and the same bytes now appear as "RECV: 1 2".
    form.chkShowDetails()->click();
    Startup::OnDebugReceived(bytes, 2);
    KVDebug::DebugPrint("DBGx: not a detail");
    EXPECT_EQ(Log(), "Ready.\nRECV: 1 2\nDBGx: not a detail\n");
    form.ClearButton()->click();
    EXPECT_EQ(Log(), "");
}

TEST_F(DebugFormTest, OutsideDebugModeTheWindowNeverOpens) {
    KVDebug::DebugPrint("Ready.");
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(Log(), "");
}

TEST_F(DebugFormTest, TheLogFollowsTheWindowSize) {
    form.show();
    // At 15 twips to the pixel this is 448 by 306, which leaves the log 433 by 257.
    form.resize(Twips::ToPixels(6720), Twips::ToPixels(4590));
    EXPECT_EQ(form.DebugText()->width(), 448 - 15);
    EXPECT_EQ(form.DebugText()->height(), 306 - 49);
    const QPoint position = form.DebugText()->pos();
    // 10 is less than the 15 and 49 taken off, so both sides stop at 0 while the log keeps its
    // position.
    form.resize(10, 10);
    EXPECT_EQ(form.DebugText()->width(), 0);
    EXPECT_EQ(form.DebugText()->height(), 0);
    EXPECT_EQ(form.DebugText()->pos(), position);
}

TEST_F(DebugFormTest, DoneStopsListening) {
    startup.ParseCommandLine("-debug");
    // Debug mode is still on here, so it is Done alone that keeps the late line out and the window
    // closed.
    form.Done();
    KVDebug::DebugPrint("late");
    EXPECT_EQ(Log(), "");
    EXPECT_FALSE(form.isVisible());
}

} // namespace
