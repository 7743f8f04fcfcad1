/*
 * Adds or removes one entry of an EEPROM document, with undo and redo as mirror images of each
 * other. isAdd_ picks the direction, and both directions go through the same Add and Remove
 * helpers. Initialize or Deserialize must fill the record before Redo or Undo runs, since both use
 * control_ unchecked.
 */
#include "app/editors/eeprom/CorEEPROMUndoableListChange.h"

#include "app/core/base/values/KVLib.h"
#include "app/core/base/values/NumberReader.h"
#include "app/editors/eeprom/EEPROMDocument.h"

namespace app {

namespace {

const QString kAddRecord = QStringLiteral("CorEEPROMListAdd");
const QString kRemoveRecord = QStringLiteral("CorEEPROMListRemove");

} // namespace

void CorEEPROMUndoableListChange::Initialize(EEPROMDocument& control, bool isAdd, int32_t index,
                                             int32_t address, int32_t length, const QString& comments,
                                             const ByteArray& data, const QString& dataType) {
    control_ = &control;
    isAdd_ = isAdd;
    index_ = index;
    address_ = address;
    length_ = length;
    comments_ = comments;
    data_ = data;
    dataType_ = dataType;
}

void CorEEPROMUndoableListChange::Add(const Entry& entry) {
    control_->AddField(index_, entry.address, entry.length, entry.comments, entry.data, entry.dataType);
}

CorEEPROMUndoableListChange::Entry CorEEPROMUndoableListChange::Recorded() const {
    return {address_, length_, comments_, data_, dataType_};
}

// Entries count from 1. An index outside the list leaves nothing to keep, so a later undo falls
// back to the recorded entry.
void CorEEPROMUndoableListChange::Remove(bool keep) {
    // What a removal record takes away is kept, so that undoing it brings back
    // that entry even where the recorded one differs (a document made elsewhere).
    std::optional<Entry> removed;
    if (keep && index_ >= 1 && index_ <= control_->EntryCount()) {
        const EEPROMEntry& entry = control_->Entry(index_);
        removed =
            Entry{entry.Address(), entry.Length(), entry.Comments(), entry.DataValue(), entry.DataType()};
        // An identical entry is dropped, so the record doesn't hold the same bytes twice.
        if (*removed == Recorded())
            removed.reset();
    }
    // The copy above comes first, because afterwards index_ no longer refers to the removed entry.
    control_->RemoveField(index_);
    if (keep)
        removed_ = std::move(removed);
}

void CorEEPROMUndoableListChange::Redo() {
    isAdd_ ? Add(Recorded()) : Remove(true);
}

void CorEEPROMUndoableListChange::Undo() {
    // removed_ is filled only by Redo of a removal; until then the recorded values are put back.
    isAdd_ ? Remove(false) : Add(removed_ ? *removed_ : Recorded());
}

void CorEEPROMUndoableListChange::Serialize(QString& name, QStringList& fields) {
    name = isAdd_ ? kAddRecord : kRemoveRecord;
    // Deserialize reads these six fields by position, so the order here must match it. removed_ is
    // not written.
    fields = {QString::number(index_),  QString::number(address_),
              QString::number(length_), comments_,
              KVLib::BytesToHex(data_), dataType_};
}

bool CorEEPROMUndoableListChange::Deserialize(History&, const QString& recordName,
                                              const QStringList& fields) {
    if (control_ == nullptr || fields.size() < 6)
        return false;
    if (recordName != kAddRecord && recordName != kRemoveRecord)
        return false;
    isAdd_ = recordName == kAddRecord;
    index_ = NumberReader::ReadInt32(fields[0]);
    address_ = NumberReader::ReadInt32(fields[1]);
    length_ = NumberReader::ReadInt32(fields[2]);
    comments_ = fields[3];
    // Hex text that doesn't parse gives no value, and the record is refused.
    std::optional<ByteArray> data = KVLib::TryHexToBytes(fields[4]);
    if (!data || !EEPROMEntry::IsDataTypeName(fields[5]))
        return false;
    data_ = *data;
    dataType_ = fields[5];
    return true;
}

} // namespace app
