#include "patcher/async/PatcherAsync.h"

#include <chrono>
#include <memory>

namespace Mirava::Patcher::Internal {

void Runner::Step(bool& sleep, bool& done) {
    Patcher& patcher = owner_->GetPatcher();
    done = IsFinalState(patcher.GetState());
    if (done)
        return;
    bool moreWork = false;
    bool stateChanged = false;
    patcher.Step(moreWork, stateChanged, std::chrono::seconds(1));
    if (!moreWork && !stateChanged)
        sleep = true;
}

void Runner::Attach() {
    owner_->GetPatcher().SetHooks(&Runner::OnError, &Runner::OnFileChange, &Runner::OnStateChange, this);
}

// The hooks point at this copy, which ends with the run.
void Runner::Detach() {
    owner_->GetPatcher().SetHooks(nullptr, nullptr, nullptr, nullptr);
}

// Whatever escaped a step ends the update like any other failure.
void Runner::Fault(const char* what) {
    owner_->GetPatcher().Fail(what);
}

void Runner::OnError(void* context, const std::string& message) {
    static_cast<Runner*>(context)->owner_->PushEvent(std::make_shared<Events::ErrorEvent>(message));
}

void Runner::OnFileChange(void* context, const FileProgress& progress) {
    static_cast<Runner*>(context)->owner_->PushEvent(std::make_shared<Events::FileChangeEvent>(progress));
}

void Runner::OnStateChange(void* context, PatcherState state) {
    auto* runner = static_cast<Runner*>(context);
    if (state == StateInstalling ||
        (state == StateDownloading && runner->owner_->pauseBeforeDownload_.load())) {
        // Marked before the event is queued, so an owner that reacts to the
        // event with Continue finds the run winding down.
        runner->paused_ = true;
        runner->owner_->NotePausing();
    }
    runner->owner_->PushEvent(std::make_shared<Events::StateChangeEvent>(state));
}

} // namespace Mirava::Patcher::Internal
