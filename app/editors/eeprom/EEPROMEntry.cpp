/*
 * Stores a field's values and tells listeners about changes. The setters bring numbers into range
 * or replace an empty notation name, store the result and then emit Changed, so a listener reads
 * the new state. Invalid text left by the user is dropped by SetDataValue and SetDataType when the
 * bytes or the notation really differ.
 */
#include "app/editors/eeprom/EEPROMEntry.h"

#include "app/core/base/binhex/BinHexTextBoxASCIIConverter.h"
#include "app/core/base/binhex/BinHexTextBoxBinaryConverter.h"
#include "app/core/base/binhex/BinHexTextBoxHexConverter.h"
#include "app/core/base/binhex/BinHexTextBoxUInt8Converter.h"
#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/values/KVLib.h"
#include "app/core/base/values/KVMath.h"
#include "app/core/base/values/NumberReader.h"

namespace app {

namespace {

// Serves addresses and lengths alike: -5 becomes 0 and 70000 becomes 65535.
int32_t ClampToAddressSpace(int32_t value) {
    return KVMath::Clamp(value, 0, EEPROMEntry::kLastAddress);
}

QString DefaultDataType() {
    return BinHexTextBoxUInt8Converter().Name();
}

} // namespace

EEPROMEntry::EEPROMEntry(const QString& name, QObject* parent)
    : QObject(parent), dataType_(DefaultDataType()) {
    setObjectName(name);
}

void EEPROMEntry::SetAddress(int32_t address) {
    address_ = ClampToAddressSpace(address);
    emit Changed();
}

void EEPROMEntry::SetLength(int32_t length) {
    length_ = ClampToAddressSpace(length);
    emit Changed();
}

void EEPROMEntry::SetComments(const QString& comments) {
    comments_ = comments;
    emit Changed();
}

void EEPROMEntry::SetDataValue(const ByteArray& value) {
    // Compared before the assignment: storing equal bytes again keeps the user's invalid text.
    if (!KVLib::ByteArraysEqual(value, dataValue_))
        invalidValueText_.clear();
    dataValue_ = value;
    emit Changed();
}

void EEPROMEntry::SetDataType(const QString& name) {
    KVDebug::Assert(IsDataTypeName(name));
    const QString wanted = name.isEmpty() ? DefaultDataType() : name;
    // The empty name is resolved first, so giving it to an entry already in the default notation
    // counts as no change.
    if (wanted != dataType_)
        invalidValueText_.clear();
    dataType_ = wanted;
    emit Changed();
}

void EEPROMEntry::SetAddressConflicts(bool conflicts) {
    // Arranging calls this for the whole list, so unchanged entries stay silent and their rows
    // need no redraw.
    if (conflicts == addressConflicts_)
        return;
    addressConflicts_ = conflicts;
    emit Changed();
}

// Uses the setters so that clamping and the default notation apply; Changed is emitted once by
// each of the five.
void EEPROMEntry::Initialize(int32_t address, int32_t length, const QString& comments, const ByteArray& data,
                             const QString& dataType) {
    SetAddress(address);
    SetLength(length);
    SetComments(comments);
    SetDataValue(data);
    SetDataType(dataType);
}

int32_t EEPROMEntry::FieldNumber(const QString& text) {
    return ClampToAddressSpace(NumberReader::ReadInt32(text));
}

bool EEPROMEntry::IsDataTypeName(const QString& name) {
    return name.isEmpty() || name == BinHexTextBoxASCIIConverter().Name() ||
           name == BinHexTextBoxBinaryConverter().Name() || name == BinHexTextBoxHexConverter().Name() ||
           name == BinHexTextBoxUInt8Converter().Name();
}

} // namespace app
