#include "app/ui/main/DebugForm.h"
#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/debug/KVDebugger.h"
#include "app/core/base/uiseam/Twips.h"
#include "app/core/startup/Startup.h"
#include "app/ui/TitleFit.h"
#include "testkit/qt/QtTestApp.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>

#include <gtest/gtest.h>

using namespace app;

namespace {

class DebugFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testkit::EnsureQApplication(); }
    void SetUp() override {
        KVDebug::Attach(nullptr, &startup);
        KVDebug::RegisterDebugger(&debugger);
        form.SetDebugger(&debugger);
    }
    void TearDown() override {
        KVDebug::RegisterDebugger(nullptr);
        KVDebug::Attach(nullptr, nullptr);
    }
    // What the window shows once it has taken the queued lines.
    QString Log() {
        form.Flush();
        return form.DebugText()->toPlainText();
    }

    Startup startup;
    KVDebugger debugger;
    QWidget owner;
    DebugForm form{&owner};
};

TEST_F(DebugFormTest, TheFirstLineOpensTheWindowAndDetailsWaitForTheBox) {
    EXPECT_EQ(form.windowTitle(), "Debug Output");
    EXPECT_FALSE(form.chkShowDetails()->isChecked());
    startup.ParseCommandLine("-debug");
    const uint8_t bytes[] = {1, 2};
    Startup::OnDebugReceived(bytes, 2);
    EXPECT_FALSE(form.isVisible()); // a hidden detail line opens nothing
    KVDebug::DebugPrint("Ready.");
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(Log(), "Ready.\n");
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
    form.resize(Twips::ToPixels(6720), Twips::ToPixels(4590));
    EXPECT_EQ(form.DebugText()->width(), 448 - 15);
    EXPECT_EQ(form.DebugText()->height(), 306 - 49);
    const QPoint position = form.DebugText()->pos();
    // No narrower than its title; the log shrinks with it, never below nothing.
    form.resize(10, 10);
    EXPECT_EQ(form.width(), TitleFit::NeededWidth(form));
    EXPECT_EQ(form.DebugText()->width(), form.width() - 15);
    EXPECT_EQ(form.DebugText()->height(), 0);
    EXPECT_EQ(form.DebugText()->pos(), position);
}

TEST_F(DebugFormTest, DoneStopsListening) {
    startup.ParseCommandLine("-debug");
    form.Done();
    KVDebug::DebugPrint("late");
    EXPECT_EQ(Log(), "");
    EXPECT_FALSE(form.isVisible());
}

// Where the window opens, for owners at the left, at the right, centred with
// too little room on either side, and across the whole screen: beside the
// owner wherever the screen holds both, always on the screen.
TEST_F(DebugFormTest, TheWindowOpensBesideItsOwnerOnTheScreen) {
    startup.ParseCommandLine("-debug");
    const QRect screen = owner.screen()->availableGeometry();
    // A centred owner that leaves each side less room than the window needs
    // (a main window centred on a 1600 pixel wide screen).
    const int roomy = screen.width() - form.width() - 8 - 40;
    enum class Side { Right, Left, OwnerMoves, ScreenEdge };
    const struct {
        QRect owner;
        Side side;
    } cases[] = {
        {QRect(screen.left(), screen.top() + 20, 200, 150), Side::Right},
        {QRect(screen.right() - 200, screen.top() + 20, 200, 150), Side::Left},
        {QRect(screen.left() + (screen.width() - roomy) / 2, screen.top() + 20, roomy, 150),
         Side::OwnerMoves},
        {QRect(screen.left(), screen.top() + 20, screen.width(), 150), Side::ScreenEdge},
    };
    for (const auto& c : cases) {
        form.hide();
        owner.setGeometry(c.owner);
        owner.show();
        KVDebug::DebugPrint("Ready.");
        ASSERT_TRUE(form.isVisible());
        const QRect shown = form.frameGeometry();
        const QRect ownerFrame = owner.frameGeometry();
        SCOPED_TRACE(static_cast<int>(c.side));
        EXPECT_TRUE(screen.contains(shown)) << shown.x() << "," << shown.y();
        EXPECT_EQ(shown.top(), ownerFrame.top());
        switch (c.side) {
        case Side::Right:
            EXPECT_GT(shown.left(), ownerFrame.right());
            break;
        case Side::Left:
            EXPECT_LT(shown.right(), ownerFrame.left());
            break;
        case Side::OwnerMoves:
            EXPECT_FALSE(shown.intersects(ownerFrame));
            EXPECT_TRUE(screen.contains(ownerFrame));
            EXPECT_EQ(owner.size(), c.owner.size());
            break;
        case Side::ScreenEdge:
            EXPECT_EQ(shown.right(), screen.right());
            break;
        }
    }
    // It stays in front of the owner: the window system knows it as the owner's.
    EXPECT_EQ(form.windowHandle()->transientParent(), owner.windowHandle());
}

TEST_F(DebugFormTest, AnOwnerThatAppearsLaterDoesNotCoverTheWindow) {
    startup.ParseCommandLine("-debug");
    KVDebug::DebugPrint("Starting.");
    ASSERT_TRUE(form.isVisible());
    const QPoint corner = owner.screen()->availableGeometry().topLeft();
    form.move(corner);
    owner.setGeometry(QRect(corner, QSize(200, 150)));
    owner.show();
    EXPECT_FALSE(form.frameGeometry().intersects(owner.frameGeometry()));
    EXPECT_EQ(form.windowHandle()->transientParent(), owner.windowHandle());
}

TEST_F(DebugFormTest, LongLinesWrapAndTheViewFollowsOnlyFromTheLastLine) {
    startup.ParseCommandLine("-debug");
    form.show();
    const QString longLine = "RECV:" + QString(" 255").repeated(100);
    KVDebug::DebugPrint(longLine);
    QScrollBar* across = form.DebugText()->horizontalScrollBar();
    EXPECT_EQ(across->maximum(), 0); // nothing hides to the right
    EXPECT_EQ(Log(), longLine + "\n");

    for (int i = 0; i < 100; ++i)
        KVDebug::DebugPrint(QString("line %1").arg(i));
    form.Flush();
    QScrollBar* down = form.DebugText()->verticalScrollBar();
    ASSERT_GT(down->maximum(), 0);
    EXPECT_EQ(down->value(), down->maximum());

    down->setValue(10); // the user reads earlier lines
    KVDebug::DebugPrint("more");
    form.Flush();
    EXPECT_EQ(down->value(), 10);

    down->setValue(down->maximum()); // and is back at the end
    KVDebug::DebugPrint("and more");
    form.Flush();
    EXPECT_EQ(down->value(), down->maximum());
    EXPECT_TRUE(Log().endsWith("more\nand more\n"));
}

// Lines wait where they arrive and reach the view together, on the window's
// timer: a line per packet costs the link no layout of the view.
TEST_F(DebugFormTest, LinesReachTheViewTogetherOnATimer) {
    startup.ParseCommandLine("-debug");
    KVDebug::DebugPrint("one");
    KVDebug::DebugPrint("two");
    EXPECT_TRUE(form.isVisible()); // the first line still opens the window at once
    EXPECT_EQ(form.DebugText()->toPlainText(), "");
    QElapsedTimer waited;
    waited.start();
    while (form.DebugText()->toPlainText().isEmpty() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(form.DebugText()->toPlainText(), "one\ntwo\n");
}

// The window keeps the newest lines and says that older ones were dropped,
// however the lines came: in one burst, or in bursts between the views' turns.
TEST_F(DebugFormTest, TheNewestLinesStayAndTheWindowSaysOlderOnesWereDropped) {
    startup.ParseCommandLine("-debug");
    constexpr int kMax = DebugForm::kMaxLines;
    const struct {
        const char* name;
        std::vector<int> bursts;
    } cases[] = {
        {"one burst beyond the bound", {kMax + 1234}},
        {"the bound, then more", {kMax, 1234}},
        {"small bursts", {kMax / 2, kMax / 2, kMax / 2, 7}},
        {"exactly the bound", {kMax}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form.ClearButton()->click();
        int written = 0;
        for (const int burst : c.bursts) {
            for (int i = 0; i < burst; ++i)
                KVDebug::DebugPrint(QString("line %1").arg(written++));
            form.Flush();
        }
        const QStringList lines = Log().split('\n');
        ASSERT_EQ(lines.back(), ""); // every line ends with its break
        const bool dropped = written > kMax;
        ASSERT_EQ(lines.size(), std::min(written, kMax) + (dropped ? 1 : 0) + 1);
        EXPECT_EQ(lines.front() == DebugForm::kDroppedNote, dropped);
        EXPECT_EQ(lines[dropped ? 1 : 0], QString("line %1").arg(written - std::min(written, kMax)));
        EXPECT_EQ(lines[lines.size() - 2], QString("line %1").arg(written - 1));
    }
    // Clear starts the log afresh, without the note.
    form.ClearButton()->click();
    KVDebug::DebugPrint("fresh");
    EXPECT_EQ(Log(), "fresh\n");
}

} // namespace
