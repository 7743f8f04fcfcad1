#pragma once
// The one change record of relay documents ("KVRelayText"): a setting of the
// editor, addressed by index and name, going from one text to another.
// Record line: "KVRelayText", index, name, old text, new text.

#include "app/core/documents/UndoableTextChange.h"

namespace app {

class KVRelayDocument;

class KVRelayUndoableTextChange final : public UndoableTextChange<KVRelayDocument> {
public:
    static inline const QString kRecordName = QStringLiteral("KVRelayText");

    using UndoableTextChange::UndoableTextChange;

    // Refuses fewer than four fields, a record made without its editor, and
    // an index outside the setting's range.
    bool Deserialize(History& history, const QString& name, const QStringList& fields) override;
    void Serialize(QString& name, QStringList& fields) override;

private:
    void Apply(const QString& text) override;
    QString Current() const override;
};

} // namespace app
