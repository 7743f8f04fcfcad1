#pragma once
// The search for an instance that already runs. One counter is shared: each
// find counts it up, each miss down, with 500 ms between tries. With a
// document path the first find hands the path over and this instance ends;
// without one it ends after the eleventh find; after the eleventh miss it
// starts as the only instance (a first instance that disappears and reappears
// prolongs the wait).

#include <QString>

namespace platform {
class ISleeper;
}

namespace app {

class IInstanceFinder {
public:
    virtual ~IInstanceFinder() = default;
    // True when a running instance was found (and brought to the front); with
    // a non-empty path it has also been handed the path.
    virtual bool Find(const QString& documentPath) = 0;
};

enum class InstanceOutcome { StartAlone, HandedOver, EndAfterFinds };

namespace SingleInstance {

inline constexpr unsigned kRetryMs = 500;
inline constexpr int kLimit = 10;

InstanceOutcome Search(IInstanceFinder& finder, platform::ISleeper& sleeper, const QString& documentPath);

} // namespace SingleInstance

} // namespace app
