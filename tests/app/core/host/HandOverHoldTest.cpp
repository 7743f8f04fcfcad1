// The hold of a second start's document, with a busy flag the test sets.

#include "app/core/host/HandOverHold.h"
#include "testkit/qt/CoreTestApp.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using app::HandOverHold;

namespace {

void RunEventsFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct HandOverHoldTest : ::testing::Test {
    static void SetUpTestSuite() { testkit::EnsureCoreApplication(); }
    bool busy = false;
    QStringList opened;
    std::function<void(const QString&)> whileOpening;
    HandOverHold hold{[this] { return busy; },
                      [this](const QString& path) {
                          opened << path;
                          if (whileOpening)
                              whileOpening(path);
                      }};
};

TEST_F(HandOverHoldTest, OpensFromTheEventLoopNotFromTheCallerOnceFree) {
    hold.Offer("a");
    EXPECT_TRUE(opened.isEmpty()) << "never from inside whoever delivered it";
    RunEventsFor(20);
    EXPECT_EQ(opened, QStringList{"a"});
    EXPECT_FALSE(hold.Waiting());
}

TEST_F(HandOverHoldTest, WhileBusyOnlyTheNewestWaitsAndOpensOnce) {
    busy = true;
    for (int i = 0; i < 50; ++i)
        hold.Offer(QString::number(i));
    RunEventsFor(3 * HandOverHold::kRetryMs);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(hold.Waiting(), QString("49"));
    busy = false;
    RunEventsFor(3 * HandOverHold::kRetryMs);
    EXPECT_EQ(opened, QStringList{"49"});
}

// Opening asks its own questions; a document handed over meanwhile waits
// for that open to end instead of opening inside it.
TEST_F(HandOverHoldTest, AHandOverDuringAnOpenWaitsForItsEnd) {
    whileOpening = [this](const QString& path) {
        if (path != "a")
            return;
        hold.Offer("b");
        RunEventsFor(3 * HandOverHold::kRetryMs); // the question's own event loop
        EXPECT_EQ(opened, QStringList{"a"});
    };
    hold.Offer("a");
    RunEventsFor(5 * HandOverHold::kRetryMs);
    EXPECT_EQ(opened, (QStringList{"a", "b"}));
}

} // namespace
