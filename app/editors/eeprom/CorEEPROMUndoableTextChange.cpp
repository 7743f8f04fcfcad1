/*
 * Applies a text edit to one named field of one EEPROM entry and converts the edit to and from its
 * stored form. The base template holds the index, name and both texts; this class supplies access
 * to the document and checks what is loaded.
 */
#include "app/editors/eeprom/CorEEPROMUndoableTextChange.h"

#include "app/core/base/values/KVLib.h"
#include "app/core/base/values/NumberReader.h"
#include "app/editors/eeprom/EEPROMDocument.h"

namespace app {

namespace {

// Only these two fields restrict their text; other field names pass unchecked.
bool IsValidText(const QString& field, const QString& text) {
    if (field == QLatin1String("Data Type"))
        return EEPROMEntry::IsDataTypeName(text);
    if (field == QLatin1String("Data Value"))
        return KVLib::TryHexToBytes(text).has_value();
    return true;
}

} // namespace

void CorEEPROMUndoableTextChange::Apply(const QString& text) {
    editor_->SetData(index_, name_, text);
}

QString CorEEPROMUndoableTextChange::Current() const {
    // An entry that does not exist is refused by Apply.
    if (editor_ == nullptr || index_ < 1 || index_ > editor_->EntryCount())
        return oldText_;
    return editor_->Data(index_, name_);
}

void CorEEPROMUndoableTextChange::Serialize(QString& name, QStringList& fields) {
    Write(QStringLiteral("CorEEPROMText"), name, fields);
}

bool CorEEPROMUndoableTextChange::Deserialize(History&, const QString&, const QStringList& fields) {
    if (editor_ == nullptr || fields.size() < kFields)
        return false;
    Take(NumberReader::ReadInt32(fields[0]), fields);
    // Both texts are checked, because either one can be put into the entry.
    return IsValidText(name_, oldText_) && IsValidText(name_, newText_);
}

} // namespace app
