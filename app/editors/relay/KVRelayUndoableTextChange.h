#pragma once
// The one change record of relay documents ("KVRelayText"): a setting of the
// editor, addressed by index and name, going from one text to another.
// Record line: "KVRelayText", index, name, old text, new text.

#include "app/core/documents/IUndoableChange.h"

#include <cstdint>

namespace kvapp {

class KVRelayModel;

class KVRelayUndoableTextChange final : public IUndoableChange {
public:
    static inline const QString kRecordName = QStringLiteral("KVRelayText");

    // Takes the old text from the editor as it is now.
    void Initialize(KVRelayModel& control, int32_t index, const QString& name, const QString& newText);
    void Redo() override;
    void Undo() override;
    // Refuses fewer than four fields, a history that no relay editor sites,
    // and an index outside the setting's range.
    bool Deserialize(History& history, const QString& name, const QStringList& fields) override;
    void Serialize(QString& name, QStringList& fields) override;

    int32_t Index() const { return index_; }

private:
    int32_t index_ = 0;
    // The editor owns the history that owns this record, so it outlives it.
    KVRelayModel* control_ = nullptr;
    QString oldText_;
    QString newText_;
    QString name_;
};

} // namespace kvapp
