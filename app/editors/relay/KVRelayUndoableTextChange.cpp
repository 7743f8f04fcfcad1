/*
 * Binds the generic text change to the relay document: Apply writes through SetData, so an applied
 * record raises the same signal as any other change of a setting.
 */
#include "app/editors/relay/KVRelayUndoableTextChange.h"

#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/values/NumberReader.h"
#include "app/editors/relay/KVRelayDocument.h"
#include "app/editors/relay/KVRelaySettings.h"

namespace app {

void KVRelayUndoableTextChange::Apply(const QString& text) {
    KVDebug::Assert(editor_ != nullptr);
    editor_->SetData(index_, name_, text);
}

// Without an editor, the stored old text stands in for the live setting.
QString KVRelayUndoableTextChange::Current() const {
    return editor_ != nullptr ? editor_->Data(index_, name_) : oldText_;
}

bool KVRelayUndoableTextChange::Deserialize(History&, const QString&, const QStringList& fields) {
    if (editor_ == nullptr || fields.size() < kFields)
        return false;
    const int32_t index = NumberReader::ReadInt32(fields[0]);
    // A hand-made index would reach past the editor's settings.
    if (!KVRelaySettings::IndexFits(fields[1], index))
        return false;
    // Reached only after the index check, so a refused record takes over no fields.
    Take(index, fields);
    return true;
}

void KVRelayUndoableTextChange::Serialize(QString& name, QStringList& fields) {
    Write(kRecordName, name, fields);
}

} // namespace app
