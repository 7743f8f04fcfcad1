// Editors' timers against the link's blocking loops, with a real event loop.

#include "app/core/link/EditorTimer.h"
#include "testkit/link/LinkHarness.h"
#include "testkit/qt/CoreTestApp.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

using namespace app;
using namespace testkit;

namespace {

TEST(EditorTimer, SkipsTicksDuringABlockingLoopAndRunsAfterIt) {
    EnsureCoreApplication();
    for (bool singleShot : {false, true}) {
        SCOPED_TRACE(singleShot ? "single-shot" : "repeating");
        LinkHarness h;
        int runs = 0;
        EditorTimer timer(*h.link, [&] {
            ++runs;
            KVDebug::Assert(false, "timer"); // must not escape into the event loop
        });
        int ticks = 0;
        QObject::connect(&timer.Timer(), &QTimer::timeout, [&] { ++ticks; });
        int eventPasses = 0;
        h.link->SetPaintHook([&] {
            ++eventPasses;
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        timer.Timer().setSingleShot(singleShot);
        timer.Timer().start(1);

        // Only a guard against hanging: the loops end on events, not on time.
        const QDeadlineTimer hang(60'000);
        {
            KVCommLink::BlockingLoop loop(*h.link);
            while (ticks < 2 && !hang.hasExpired())
                loop.Pass(); // windows paint, and with them the timer's ticks arrive
        }
        ASSERT_GE(ticks, 2);
        EXPECT_EQ(runs, 0);
        EXPECT_GT(eventPasses, 0);

        while (runs == 0 && !hang.hasExpired())
            QCoreApplication::processEvents();
        ASSERT_EQ(runs, 1);
        EXPECT_EQ(h.ui.boxes.size(), 1u);
        EXPECT_EQ(timer.Timer().isActive(), !singleShot);
    }
}

} // namespace
