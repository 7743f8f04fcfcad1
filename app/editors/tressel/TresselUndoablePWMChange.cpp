/*
 * Appends one byte to the editor's current program on redo, takes the last one off on undo, and
 * stores the value as one text field. The editor must be set, by the constructor or Initialize,
 * before a record is redone, undone or read.
 */
#include "app/editors/tressel/TresselUndoablePWMChange.h"

#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/values/NumberReader.h"
#include "app/editors/tressel/TresselDocument.h"

namespace app {

void TresselUndoablePWMChange::Initialize(TresselDocument& control, int32_t value) {
    control_ = &control;
    value_ = value;
}

void TresselUndoablePWMChange::Redo() {
    KVDebug::Assert(control_ != nullptr);
    control_->AddBlock(value_);
}

void TresselUndoablePWMChange::Undo() {
    KVDebug::Assert(control_ != nullptr);
    control_->RemoveBlock();
}

bool TresselUndoablePWMChange::Deserialize(History&, const QString&, const QStringList& fields) {
    if (control_ == nullptr || fields.isEmpty())
        return false;
    const int32_t value = NumberReader::ReadInt32(fields[0]);
    // Only a hand-made document holds anything else, and a byte is all the
    // controller can store.
    if (value < 0 || value > 255)
        return false;
    // Assigned after the checks, so a refused field leaves the old value.
    value_ = value;
    return true;
}

void TresselUndoablePWMChange::Serialize(QString& name, QStringList& fields) {
    name = kRecordName;
    fields = {QString::number(value_)};
}

} // namespace app
