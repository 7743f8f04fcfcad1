#pragma once
// A later instance's side of the hand-over: finds the running instance's
// mark and, with a document path, hands the path over (made absolute). Every wait is bounded,
// so a stuck first instance holds this one up for a few seconds at most.

#include "app/core/SingleInstance.h"

#include <QString>

namespace kvapp {

class InstanceClient final : public IInstanceFinder {
public:
    explicit InstanceClient(QString folder) : folder_(std::move(folder)) {}

    bool Find(const QString& documentPath) override;

    static constexpr int kConnectTimeoutMs = 1000;
    static constexpr int kWriteTimeoutMs = 2000;
    static constexpr int kAcknowledgeTimeoutMs = 5000;

private:
    QString folder_;
};

} // namespace kvapp
