#include "app/editors/eeprom/CorEEPROMUndoableTextChange.h"

#include "app/core/base/KVLib.h"
#include "app/core/base/NumberReader.h"
#include "app/core/documents/History.h"
#include "app/editors/eeprom/EEPROMDocument.h"

namespace kvapp {

namespace {

bool IsValidText(const QString& field, const QString& text) {
    if (field == QLatin1String("Data Type"))
        return EEPROMEntry::IsDataTypeName(text);
    if (field == QLatin1String("Data Value"))
        return KVLib::TryHexToBytes(text).has_value();
    return true;
}

} // namespace

void CorEEPROMUndoableTextChange::Initialize(EEPROMDocument& control, int32_t index, const QString& name,
                                             const QString& newText) {
    control_ = &control;
    index_ = index;
    name_ = name;
    newText_ = newText;
    oldText_ = control.Data(index, name);
}

void CorEEPROMUndoableTextChange::Redo() {
    control_->SetData(index_, name_, newText_);
}

void CorEEPROMUndoableTextChange::Undo() {
    control_->SetData(index_, name_, oldText_);
}

void CorEEPROMUndoableTextChange::Serialize(QString& name, QStringList& fields) {
    name = QStringLiteral("CorEEPROMText");
    fields = {QString::number(index_), name_, oldText_, newText_};
}

bool CorEEPROMUndoableTextChange::Deserialize(History& history, const QString&, const QStringList& fields) {
    if (fields.size() < 4)
        return false;
    control_ = qobject_cast<EEPROMDocument*>(history.ManagingControl());
    if (control_ == nullptr)
        return false;
    index_ = NumberReader::ReadInt32(fields[0]);
    name_ = fields[1];
    oldText_ = fields[2];
    newText_ = fields[3];
    return IsValidText(name_, oldText_) && IsValidText(name_, newText_);
}

} // namespace kvapp
