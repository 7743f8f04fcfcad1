#include "app/core/host/HandOverHold.h"

#include "app/core/base/debug/KVDebug.h"

#include <QTimer>

namespace app {

HandOverHold::HandOverHold(std::function<bool()> busy, std::function<void(const QString&)> open,
                           QObject* parent)
    : QObject(parent), busy_(std::move(busy)), open_(std::move(open)), timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] { TryOpen(); });
}

HandOverHold::~HandOverHold() = default;

void HandOverHold::Offer(const QString& path) {
    waiting_ = path;
    // Never from here: whoever delivers the hand-over may be inside a command.
    if (!timer_->isActive())
        timer_->start(0);
}

void HandOverHold::TryOpen() {
    if (!waiting_)
        return;
    // Opening asks its own questions, which run event loops of their own.
    if (opening_ || busy_()) {
        timer_->start(kRetryMs);
        return;
    }
    const QString path = *waiting_;
    waiting_.reset();
    opening_ = true;
    KVDebug::RunHandler([&] { open_(path); });
    opening_ = false;
    if (waiting_ && !timer_->isActive())
        timer_->start(kRetryMs);
}

} // namespace app
