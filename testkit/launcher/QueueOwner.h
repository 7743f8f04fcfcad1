/*
 * Feeds a progress window from a plain queue: State, File and Error append events, and the window
 * takes them from the front in the same order. Nothing locks the queue or the counter, so the test
 * and the window must not use them from different threads at the same time.
 */
#pragma once
// Synthetic patcher events for a progress window, and a count of the times the
// window let the worker go on.

#include "launcher/WindowBase.h"

#include <deque>

namespace testkit {

class QueueOwner final : public Mirava::Patcher::Win32::WindowBase::Owner {
public:
    bool HasEvents() override { return !events.empty(); }
    // Call only after HasEvents returned true; front and pop_front on an empty deque are
    // undefined.
    std::shared_ptr<Mirava::Patcher::Events::Event> PopEvent() override {
        auto event = events.front();
        events.pop_front();
        return event;
    }
    void Continue() override { ++continues; }
    std::string GetChangeLog() override { return "Faster links."; }

    void State(Mirava::Patcher::PatcherState state) {
        events.push_back(std::make_shared<Mirava::Patcher::Events::StateChangeEvent>(state));
    }
    void File(std::string name, uint64_t done, uint64_t total) {
        events.push_back(std::make_shared<Mirava::Patcher::Events::FileChangeEvent>(
            Mirava::Patcher::FileProgress{std::move(name), done, total}));
    }
    void Error(std::string text) {
        events.push_back(std::make_shared<Mirava::Patcher::Events::ErrorEvent>(std::move(text)));
    }

    std::deque<std::shared_ptr<Mirava::Patcher::Events::Event>> events;
    int continues = 0;
};

} // namespace testkit
