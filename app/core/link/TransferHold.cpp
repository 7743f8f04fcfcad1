#include "app/core/link/TransferHold.h"

#include "app/core/base/debug/KVDebug.h"

#include <QTimer>

namespace app {

TransferHold::TransferHold(QObject* parent) : QObject(parent) {}

TransferHold::~TransferHold() = default;

void TransferHold::RunOrHold(std::function<void()> action) {
    // Behind earlier held actions too, so that an action arriving while a
    // held one shows a box does not overtake those still waiting.
    if (Active() || running_ || !held_.empty()) {
        held_.push_back(std::move(action));
        return;
    }
    action();
}

void TransferHold::Leave() {
    --depth_;
    // Not from here: the transfer's own code is still on the stack.
    if (depth_ == 0 && !held_.empty() && !flushPosted_) {
        flushPosted_ = true;
        QTimer::singleShot(0, this, [this] {
            flushPosted_ = false;
            RunHeld();
        });
    }
}

void TransferHold::RunHeld() {
    if (running_)
        return;
    running_ = true;
    // A held action may start another transfer: the rest wait for its end.
    while (!held_.empty() && !Active()) {
        std::function<void()> action = std::move(held_.front());
        held_.pop_front();
        KVDebug::RunHandler(action);
    }
    running_ = false;
}

} // namespace app
