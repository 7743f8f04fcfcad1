// Start-up work held behind the window's first paint (offscreen platform).

#include "app/ui/AfterFirstPaint.h"
#include "testkit/qt/EventWait.h"
#include "testkit/qt/QtTestApp.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace {

class CountingWidget final : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(AfterFirstPaint, WorkRunsOnceAfterTheFirstPaint) {
    testkit::EnsureQApplication();
    CountingWidget window;
    window.resize(200, 100);
    window.show();
    int runs = 0;
    int paintsSeenByWork = -1;
    // A wait far beyond the test's own: only the paint can start the work here.
    app::AfterFirstPaint::Schedule(window, 600000, [&] {
        ++runs;
        paintsSeenByWork = window.paints;
    });
    EXPECT_EQ(runs, 0); // never at once
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return runs > 0; }));
    EXPECT_GE(paintsSeenByWork, 1);

    window.hide();
    window.show(); // exposed again
    testkit::ProcessEventsFor(50);
    EXPECT_EQ(runs, 1);
}

TEST(AfterFirstPaint, WindowThatNeverAppearsStillGetsTheWorkDone) {
    testkit::EnsureQApplication();
    CountingWidget window; // never shown, as when started minimised
    int runs = 0;
    app::AfterFirstPaint::Schedule(window, 1, [&] { ++runs; });
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return runs > 0; }));
    EXPECT_EQ(window.paints, 0);
    testkit::ProcessEventsFor(20);
    EXPECT_EQ(runs, 1);
}

} // namespace
