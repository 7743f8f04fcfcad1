/*
 * Polls the finder until a document is handed over or the shared counter passes the limit in
 * either direction.
 */
#include "app/core/host/SingleInstance.h"

#include "platform/Clock.h"

namespace app::SingleInstance {

InstanceOutcome Search(IInstanceFinder& finder, platform::ISleeper& sleeper, const QString& documentPath) {
    int counter = 0;
    for (;;) {
        if (finder.Find(documentPath)) {
            if (!documentPath.isEmpty())
                return InstanceOutcome::HandedOver;
            ++counter;
            sleeper.Sleep(kRetryMs);
            if (counter > kLimit)
                return InstanceOutcome::EndAfterFinds;
        } else {
            --counter;
            sleeper.Sleep(kRetryMs);
            // Eleven misses in a row bring the counter to -11, after eleven pauses of 500 ms, or
            // about 5.5 seconds.
            if (counter < -kLimit)
                return InstanceOutcome::StartAlone;
        }
    }
}

} // namespace app::SingleInstance
