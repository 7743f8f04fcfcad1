#pragma once
// The "Marker" record that every product understands: it changes nothing and
// is written back as it was read.

#include "app/core/documents/IUndoableChange.h"

namespace app {

class KVDoNothingChange final : public IUndoableChange {
public:
    void Redo() override {}
    void Undo() override {}
    bool Deserialize(History& history, const QString& name, const QStringList& fields) override;
    void Serialize(QString& name, QStringList& fields) override;
    void Initialize() {}
};

} // namespace app
