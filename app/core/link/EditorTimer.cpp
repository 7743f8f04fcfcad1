/*
 * Passes timer ticks on to the editor's handler unless the link is in a blocking loop.
 */
#include "app/core/link/EditorTimer.h"

#include "app/core/base/debug/KVDebug.h"
#include "app/core/link/KVCommLink.h"

namespace app {

EditorTimer::EditorTimer(KVCommLink& link, std::function<void()> handler, QObject* parent)
    : QObject(parent), link_(link), handler_(std::move(handler)) {
    connect(&timer_, &QTimer::timeout, this, &EditorTimer::OnTimeout);
}

void EditorTimer::OnTimeout() {
    if (link_.InBlockingLoop()) {
        // A repeating timer ticks again by itself; a single-shot one has stopped and needs a
        // restart.
        if (timer_.isSingleShot())
            timer_.start();
        return;
    }
    KVDebug::RunHandler(handler_);
}

} // namespace app
