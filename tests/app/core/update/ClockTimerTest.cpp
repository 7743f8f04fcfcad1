/*
 * Drives a ClockTimer with a 2000 ms interval from a clock that is moved by hand, so no real time
 * passes. A case is a start value of the clock and a list of steps; each step sets the clock,
 * performs one action, and then compares the tick result and the remaining time. Steps share one
 * timer, so a step's expectation depends on those before it.
 */
#include "app/core/base/system/ClockTimer.h"
#include "platform/Clock.h"
#include "testkit/clock/ManualClock.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using app::ClockTimer;

// One step of a timer's life: move the clock to `at`, then do `action`, then
// expect the remaining time (nothing: stopped) and whether a tick was taken.
enum class Action { None, Enable, Disable, Take };
// `at` counts from the start of the case, not from the previous step. `remaining` is read after
// the action, so a step that takes a tick expects the new interval, 2000, and not 0.
struct Step {
    uint32_t at;
    Action action;
    bool ticked;
    std::optional<int32_t> remaining;
};
struct TimerCase {
    const char* name;
    uint32_t start;
    std::vector<Step> steps;
};

class ClockTimerTable : public ::testing::TestWithParam<TimerCase> {};

TEST_P(ClockTimerTable, FollowsTheClock) {
    const TimerCase& c = GetParam();
    testkit::ManualClock clock(c.start);
    ClockTimer timer(clock, 2000);
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& s = c.steps[i];
        // The unsigned sum may wrap: a start of 0xFFFFFC18 plus 1999 puts the clock at 999, and
        // the timer must still report 1 ms left.
        clock.Set(c.start + s.at);
        // Stays false unless the action is Take, so the other steps have to expect false.
        bool ticked = false;
        switch (s.action) {
        case Action::Enable:
            timer.SetEnabled(true);
            break;
        case Action::Disable:
            timer.SetEnabled(false);
            break;
        case Action::Take:
            ticked = timer.TakeTick();
            break;
        case Action::None:
            break;
        }
        EXPECT_EQ(ticked, s.ticked) << "step " << i;
        EXPECT_EQ(timer.Remaining(), s.remaining) << "step " << i;
    }
}

// A late tick restarts the interval from the moment it is taken: the one due at 4000 is taken at
// 4500 and again leaves 2000, with no catching up. After a stop the old progress is gone: enabled
// again at 1800, the timer has 800 left at 3000 and ticks at 3800. Case names become part of the
// test names, so they may hold no blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, ClockTimerTable,
                         ::testing::Values(TimerCase{"StoppedNeverTicks",
                                                     0,
                                                     {{0, Action::None, false, std::nullopt},
                                                      {5000, Action::Take, false, std::nullopt}}},
                                           TimerCase{"TicksAfterItsInterval",
                                                     0,
                                                     {{0, Action::Enable, false, 2000},
                                                      {1999, Action::Take, false, 1},
                                                      {2000, Action::Take, true, 2000},
                                                      {4500, Action::Take, true, 2000}}},
                                           // Enabling a running timer again must not push its tick back.
                                           TimerCase{"EnablingARunningTimerKeepsItsSchedule",
                                                     0,
                                                     {{0, Action::Enable, false, 2000},
                                                      {1500, Action::Enable, false, 500},
                                                      {2000, Action::Take, true, 2000}}},
                                           TimerCase{"RestartedAfterStopMeasuresFromTheRestart",
                                                     0,
                                                     {{0, Action::Enable, false, 2000},
                                                      {1500, Action::Disable, false, std::nullopt},
                                                      {1800, Action::Enable, false, 2000},
                                                      {3000, Action::Take, false, 800},
                                                      {3800, Action::Take, true, 2000}}},
                                           TimerCase{"AcrossTheWrapOfTheCounter",
                                                     0xFFFFFC18u, // 1000 ms before the wrap
                                                     {{0, Action::Enable, false, 2000},
                                                      {1999, Action::Take, false, 1},
                                                      {2000, Action::Take, true, 2000}}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
