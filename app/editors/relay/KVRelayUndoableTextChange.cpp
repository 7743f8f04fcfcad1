#include "app/editors/relay/KVRelayUndoableTextChange.h"

#include "app/core/base/KVDebug.h"
#include "app/core/base/NumberReader.h"
#include "app/core/documents/History.h"
#include "app/editors/relay/KVRelayModel.h"
#include "app/editors/relay/KVRelaySettings.h"

namespace kvapp {

void KVRelayUndoableTextChange::Initialize(KVRelayModel& control, int32_t index, const QString& name,
                                           const QString& newText) {
    control_ = &control;
    index_ = index;
    name_ = name;
    newText_ = newText;
    oldText_ = control.Data(index, name);
}

void KVRelayUndoableTextChange::Redo() {
    KVDebug::Assert(control_ != nullptr);
    control_->SetData(index_, name_, newText_);
}

void KVRelayUndoableTextChange::Undo() {
    KVDebug::Assert(control_ != nullptr);
    control_->SetData(index_, name_, oldText_);
}

bool KVRelayUndoableTextChange::Deserialize(History& history, const QString&, const QStringList& fields) {
    if (fields.size() < 4)
        return false;
    auto* control = qobject_cast<KVRelayModel*>(history.ManagingControl());
    const int32_t index = NumberReader::ReadInt32(fields[0]);
    // A hand-made index would reach past the editor's settings.
    if (control == nullptr || !KVRelaySettings::IndexFits(fields[1], index))
        return false;
    control_ = control;
    index_ = index;
    name_ = fields[1];
    oldText_ = fields[2];
    newText_ = fields[3];
    return true;
}

void KVRelayUndoableTextChange::Serialize(QString& name, QStringList& fields) {
    name = kRecordName;
    fields = {QString::number(index_), name_, oldText_, newText_};
}

} // namespace kvapp
