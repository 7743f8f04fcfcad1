#include "app/light/changes/KVLightUndoableTextChange.h"

#include "app/core/documents/History.h"
#include "app/light/LightProgram.h"
#include "app/light/changes/DamagedRecordError.h"
#include "app/light/changes/ILightDocument.h"
#include "app/light/changes/RecordField.h"

namespace kvapp {

namespace {

const int kFields = 4;

} // namespace

void KVLightUndoableTextChange::Initialize(LightProgram& editor, int32_t channel, const QString& propertyName,
                                           const QString& newValue) {
    editor_ = &editor;
    channel_ = channel;
    propertyName_ = propertyName;
    newValue_ = newValue;
    oldValue_ = editor.Data(channel, propertyName);
}

void KVLightUndoableTextChange::Apply(const QString& value) {
    if (editor_ == nullptr || !editor_->SetData(channel_, propertyName_, value))
        throw DamagedRecordError();
}

void KVLightUndoableTextChange::Redo() {
    Apply(newValue_);
}

void KVLightUndoableTextChange::Undo() {
    Apply(oldValue_);
}

bool KVLightUndoableTextChange::Deserialize(History& history, const QString&, const QStringList& fields) {
    if (fields.size() < kFields)
        return false;
    const std::optional<int32_t> channel = RecordField::ReadInt(fields[0]);
    if (!channel || !LightProgram::IsValidData(*channel, fields[1], fields[2]) ||
        !LightProgram::IsValidData(*channel, fields[1], fields[3]))
        return false;
    editor_ = ILightDocument::ProgramOf(history);
    channel_ = *channel;
    propertyName_ = fields[1];
    oldValue_ = fields[2];
    newValue_ = fields[3];
    return editor_ != nullptr;
}

void KVLightUndoableTextChange::Serialize(QString& name, QStringList& fields) {
    name = QStringLiteral("KVLightText");
    fields = {RecordField::WriteInt(channel_), propertyName_, oldValue_, newValue_};
}

} // namespace kvapp
