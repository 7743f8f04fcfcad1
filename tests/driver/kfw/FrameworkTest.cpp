// The framework layer's own promises that the driver builds on.

#include "driver/kfw/Event.h"
#include "driver/kfw/FileObject.h"
#include "driver/kfw/Queue.h"
#include "testkit/driver/VirtualTickClock.h"

#include <gtest/gtest.h>

#include <future>

namespace {

using namespace driver::kfw;

// Checks events, requests and queues against a clock that moves when a test moves it. The
// dispatcher runs on that clock and the objects under test are built on the dispatcher, so a
// timeout can be hit to the millisecond. The queue tests follow requests from Enqueue to retrieval
// and completion, or out through cancellation or a purge.
class FrameworkTest : public ::testing::Test {
protected:
    // Sizes one buffer by the direction of transfer: a Read gets `length` zero bytes of output, a
    // Write the same of input; the other buffer stays empty.
    RequestPtr Make(RequestType type, FileObject* file = nullptr, size_t length = 0) {
        auto request = std::make_shared<Request>(dispatcher, type, file);
        request->output.assign(type == RequestType::Read ? length : 0, 0);
        request->input.assign(type == RequestType::Write ? length : 0, 0);
        return request;
    }

    testkit::VirtualTickClock clock;
    Dispatcher dispatcher{clock};
};

TEST_F(FrameworkTest, WaitAnyTakesTheFirstSetEventAndResetsOnlyAutoResetOnes) {
    Event notification(dispatcher, EventType::Notification);
    Event autoReset(dispatcher, EventType::Synchronization);
    autoReset.Set();
    notification.Set();
    EXPECT_EQ(Event::WaitAny({&autoReset, &notification}, 0), 0);
    EXPECT_FALSE(autoReset.IsSet());
    // The first wait consumed the auto-reset event, so index 1 is now the first one set, and a
    // notification event stays set after a wait.
    EXPECT_EQ(Event::WaitAny({&autoReset, &notification}, 0), 1);
    EXPECT_TRUE(notification.IsSet());
}

TEST_F(FrameworkTest, AWaitTimesOutInVirtualTime) {
    Event never(dispatcher, EventType::Notification);
    const uint64_t start = clock.NowMs();
    auto waited = std::async(std::launch::async, [&] { return never.Wait(250); });
    // The wait must be under way before the clock moves; begun after an advance, it would count
    // its 250 ms from a later start.
    ASSERT_TRUE(clock.WaitForSleeper(start + 250));
    clock.Advance(249);
    EXPECT_EQ(waited.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    clock.Advance(1);
    EXPECT_EQ(waited.get(), STATUS_TIMEOUT);
}

TEST_F(FrameworkTest, ARequestIsCompletedExactlyOnce) {
    auto request = Make(RequestType::Read, nullptr, 4);
    request->Complete(STATUS_SUCCESS, 4);
    EXPECT_THROW(request->Complete(STATUS_SUCCESS, 4), std::logic_error);
    EXPECT_EQ(request->Information(), 4u);
}

TEST_F(FrameworkTest, CancellingOrCleaningUpTakesOnlyTheRequestsStillQueued) {
    int ready = 0;
    QueueConfig config;
    config.readyNotification = [&] { ++ready; };
    Queue queue(dispatcher, config);
    FileObject closing(1), other(2);
    auto mine = Make(RequestType::Read, &closing, 1);
    auto theirs = Make(RequestType::Read, &other, 1);
    auto cancelled = Make(RequestType::Read, &other, 1);
    for (auto& r : {mine, theirs, cancelled})
        queue.Enqueue(r);
    EXPECT_EQ(ready, 3);
    cancelled->Cancel();
    queue.CancelRequestsOf(&closing);
    EXPECT_EQ(mine->Status(), STATUS_CANCELLED);
    EXPECT_EQ(cancelled->Status(), STATUS_CANCELLED);
    RequestPtr taken;
    ASSERT_EQ(queue.RetrieveNextRequest(&taken), STATUS_SUCCESS);
    EXPECT_EQ(taken, theirs);
    // A retrieved request counts as driver-owned until it is completed.
    EXPECT_EQ(queue.GetState().driverOwned, 1u);
    taken->Complete(STATUS_SUCCESS, 1);
    EXPECT_EQ(queue.GetState().driverOwned, 0u);
}

TEST_F(FrameworkTest, APowerManagedQueueHandsOutNothingWhileHeldAndAPurgedOneTakesNothing) {
    int ready = 0;
    QueueConfig config;
    config.powerManaged = true;
    config.readyNotification = [&] { ++ready; };
    Queue queue(dispatcher, config);
    queue.SetPowerHeld(true);
    queue.Enqueue(Make(RequestType::Write, nullptr, 3));
    RequestPtr taken;
    EXPECT_EQ(queue.RetrieveNextRequest(&taken), STATUS_NO_MORE_ENTRIES);
    // The notification is held back along with the request and comes once, on release.
    EXPECT_EQ(ready, 0);
    queue.SetPowerHeld(false);
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(queue.RetrieveNextRequest(&taken), STATUS_SUCCESS);

    queue.Purge();
    // `taken` left the queue before the purge and can still be completed; this one arrives
    // afterwards and Enqueue itself ends it with an error.
    auto refused = Make(RequestType::Write, nullptr, 3);
    queue.Enqueue(refused);
    EXPECT_EQ(refused->Status(), STATUS_INVALID_DEVICE_STATE);
    taken->Complete(STATUS_SUCCESS, 3);
}

} // namespace
