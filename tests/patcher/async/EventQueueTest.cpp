// The queue that carries the worker thread's events to the caller.

#include "patcher/async/EventMixin.h"
#include "patcher/async/Events.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace Mirava::Patcher;

namespace {

// Returns the text of the E that f throws, or a fixed marker when f returns normally, so one
// comparison checks both that it throws and what it says. An exception of another type passes
// through to the test.
template <typename E, typename F> std::string ThrownText(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

TEST(EventQueue, AnEmptyQueueRefusesToPop) {
    EventHelp::EventMixin<Events::Event> queue;
    EXPECT_FALSE(queue.HasEvents());
    EXPECT_EQ(ThrownText<std::runtime_error>([&] { queue.PopEvent(); }), "No queued events!");
    // Two event types share the queue, and the casts below succeed because events leave in the
    // order they came.
    queue.PushEvent(std::make_shared<Events::ErrorEvent>("a"));
    queue.PushEvent(std::make_shared<Events::StateChangeEvent>(StateFailed));
    EXPECT_EQ(std::dynamic_pointer_cast<Events::ErrorEvent>(queue.PopEvent())->GetText(), "a");
    EXPECT_EQ(std::dynamic_pointer_cast<Events::StateChangeEvent>(queue.PopEvent())->GetState(), StateFailed);
    EXPECT_FALSE(queue.HasEvents());
}

} // namespace
