/*
 * Applies a setting as text through the program's SetData, and accepts a record from a file after
 * the program's own check of both texts.
 */
#include "app/light/changes/KVLightUndoableTextChange.h"

#include "app/light/LightProgram.h"
#include "app/light/changes/DamagedRecordError.h"
#include "app/light/changes/RecordField.h"

namespace app {

void KVLightUndoableTextChange::Apply(const QString& text) {
    if (editor_ == nullptr || !editor_->SetData(index_, name_, text))
        throw DamagedRecordError();
}

QString KVLightUndoableTextChange::Current() const {
    // Without a program there is no setting to read, so the old text answers instead.
    return editor_ != nullptr ? editor_->Data(index_, name_) : oldText_;
}

bool KVLightUndoableTextChange::Deserialize(History&, const QString&, const QStringList& fields) {
    if (editor_ == nullptr || fields.size() < kFields)
        return false;
    const std::optional<int32_t> channel = RecordField::ReadInt(fields[0]);
    // Both texts are tested before Take stores them, since undo needs the old one as much as redo
    // needs the new one.
    if (!channel || !LightProgram::IsValidData(*channel, fields[1], fields[2]) ||
        !LightProgram::IsValidData(*channel, fields[1], fields[3]))
        return false;
    Take(*channel, fields);
    return true;
}

void KVLightUndoableTextChange::Serialize(QString& name, QStringList& fields) {
    Write(QStringLiteral("KVLightText"), name, fields);
}

} // namespace app
