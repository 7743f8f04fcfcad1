#pragma once
// The one change record of Tressel documents ("TresselPWM"): one PWM byte
// appended to the editor's current program. A document is its program's
// bytes in order, one record each; record line: "TresselPWM", the value.
//
// Redo and Undo work on the editor's current program, so whoever makes a
// program's history undo, redo or replay sets that program current first.

#include "app/core/documents/IUndoableChange.h"

#include <cstdint>

namespace app {

class TresselDocument;

class TresselUndoablePWMChange final : public IUndoableChange {
public:
    static inline const QString kRecordName = QStringLiteral("TresselPWM");

    // control: the editor a record read from a file changes (its loader's).
    explicit TresselUndoablePWMChange(TresselDocument* control = nullptr) : control_(control) {}

    void Initialize(TresselDocument& control, int32_t value);
    void Redo() override;
    void Undo() override;
    // Needs one field, a number that rounds to 0..255, and the editor its
    // loader gave it.
    bool Deserialize(History& history, const QString& name, const QStringList& fields) override;
    void Serialize(QString& name, QStringList& fields) override;

    int32_t Value() const { return value_; }

private:
    int32_t value_ = 0;
    // The editor owns the history that owns this record, so it outlives it.
    TresselDocument* control_ = nullptr;
};

} // namespace app
