#pragma once
// A later instance's side of the hand-over: finds the running instance's
// mark and, with a document path, hands the path over (made absolute). Every wait is bounded,
// so a stuck first instance holds this one up for a few seconds at most.

#include "app/core/host/SingleInstance.h"

#include <QString>

namespace app {

class InstanceClient final : public IInstanceFinder {
public:
    explicit InstanceClient(QString folder) : folder_(std::move(folder)) {}

    bool Find(const QString& documentPath) override;

    // A local socket connects at once unless the running instance's queue is full, so a short connect wait
    // keeps the search over a stuck instance close to its normal twelve half-second steps.
    static constexpr int kConnectTimeoutMs = 200;
    static constexpr int kWriteTimeoutMs = 1000;
    static constexpr int kAcknowledgeTimeoutMs = 2000;

private:
    QString folder_;
};

} // namespace app
