#pragma once
// Runs a Patcher on a worker thread and reports what happens as events that the
// owner drains from a locked queue. The worker pauses after announcing
// installation (always) and before downloading (when asked), until Continue.

#include "patcher/async/AsyncBase.h"
#include "patcher/async/EventMixin.h"
#include "patcher/async/Events.h"
#include "patcher/engine/Patcher.h"

#include <atomic>

namespace Mirava::Patcher {

class PatcherAsync;

namespace Internal {

// Drives the owner's patcher; the worker thread holds its own copy.
class Runner : public AsyncHelp::AsyncRunnerBase<PatcherAsync> {
public:
    explicit Runner(PatcherAsync* owner) : owner_(owner) {}
    void Step(bool& sleep, bool& done) override;
    void Attach() override;
    void Detach() override;
    void Fault(const char* what) override;

private:
    static void OnError(void* context, const std::string& message);
    static void OnFileChange(void* context, const FileProgress& progress);
    static void OnStateChange(void* context, PatcherState state);

    PatcherAsync* owner_;
};

} // namespace Internal

class PatcherAsync : public AsyncHelp::AsyncBase<Patcher, Internal::Runner, PatcherAsync>,
                     public EventHelp::EventMixin<Events::Event> {
public:
    PatcherAsync() = default;
    // Stops the worker first: it may still be pushing events.
    ~PatcherAsync() override {
        Join();
        DropEvents();
    }

    void SetPauseBeforeDownload(bool pause) { pauseBeforeDownload_.store(pause); }

private:
    friend class Internal::Runner;
    std::atomic<bool> pauseBeforeDownload_{false};
};

} // namespace Mirava::Patcher
