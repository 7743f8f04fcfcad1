/*
 * Turns the edits that rows report into change records, and gives those records the calls that
 * alter the entry list. A message passes from the messenger to MyMessenger_MessageReceived, which
 * finds the sender's list number and hands a record to the history. SetData, AddField and
 * RemoveField work on entries_ and go through Arrange where order or overlap may have changed.
 * Arrange rebuilds displayOrder_ and the conflict marks or, while the history is frozen, leaves
 * that to the Unfreezing handler.
 */
#include "app/editors/eeprom/EEPROMDocument.h"

#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/values/KVLib.h"
#include "app/core/base/values/NumberReader.h"
#include "app/editors/eeprom/CorEEPROMHistoryLoader.h"
#include "app/editors/eeprom/CorEEPROMUndoableListChange.h"
#include "app/editors/eeprom/CorEEPROMUndoableTextChange.h"
#include "app/editors/eeprom/EEPROMFieldMap.h"

#include <algorithm>

namespace app {

namespace {

// The text records carry these names and SetData compares against them, so both sides must agree
// to the letter, space and case included.
const QString kAddress = QStringLiteral("Address");
const QString kLength = QStringLiteral("Length");
const QString kComments = QStringLiteral("Comments");
const QString kDataType = QStringLiteral("Data Type");
const QString kDataValue = QStringLiteral("Data Value");

} // namespace

EEPROMDocument::EEPROMDocument(IUi& ui, ILinkApi& api, QObject* parent)
    : QObject(parent), history_(std::make_unique<History>(ui, api, this)) {
    history_->SetFilter(QStringLiteral("EEPROM Editor File (*.cor_eeprom)|*.cor_eeprom"));
    history_->SetTypeCode(QStringLiteral("CorEEPROM"));
    history_->SetVersionCode(1);
    history_->SetHistoryLoader(std::make_shared<CorEEPROMHistoryLoader>(*this));
    connect(history_.get(), &History::Freezing, this, [this] { frozen_ = true; });
    // Connected in the constructor, ahead of the document's users: Qt calls slots in connection
    // order, so the list is arranged before they hear of the unfreeze.
    connect(history_.get(), &History::Unfreezing, this, [this] {
        frozen_ = false;
        if (arrangePending_)
            UpdateAddressConflicts();
    });
    connect(&messenger_, &Messenger::MessageReceived, this,
            [this](const QString& message, QObject*& sender, QVariant& value) {
                MyMessenger_MessageReceived(message, sender, value);
            });
}

EEPROMDocument::~EEPROMDocument() {
    // The history's records refer to this document: they go first.
    history_.reset();
}

EEPROMEntry& EEPROMDocument::Entry(int32_t i) const {
    KVDebug::Assert(i >= 1 && i <= EntryCount());
    return *entries_.at(static_cast<size_t>(i - 1));
}

// The limit is a parameter because an insertion may go one past the end: with 3 entries SetData
// and RemoveField pass 3, AddField passes 4.
void EEPROMDocument::CheckIndex(int32_t i, int32_t last) const {
    if (i < 1 || i > last)
        throw AbandonError(QStringLiteral("There is no EEPROM entry %1.").arg(i));
}

// Numbers come out in decimal and bytes as hex, the forms SetData reads back.
QString EEPROMDocument::Data(int32_t i, const QString& field) const {
    const EEPROMEntry& entry = Entry(i);
    if (field == kAddress)
        return QString::number(entry.Address());
    if (field == kLength)
        return QString::number(entry.Length());
    if (field == kComments)
        return entry.Comments();
    if (field == kDataType)
        return entry.DataType();
    if (field == kDataValue)
        return KVLib::BytesToHex(entry.DataValue());
    return QString();
}

void EEPROMDocument::SetData(int32_t i, const QString& field, const QString& text) {
    CheckIndex(i, EntryCount());
    EEPROMEntry& entry = *entries_.at(static_cast<size_t>(i - 1));
    if (field == kAddress) {
        // The entry clamps what it is given, so "70000" is stored as 65535.
        entry.SetAddress(NumberReader::ReadInt32(text));
        Arrange();
    } else if (field == kLength) {
        entry.SetLength(NumberReader::ReadInt32(text));
        Arrange();
    } else if (field == kComments) {
        entry.SetComments(text);
    } else if (field == kDataType) {
        entry.SetDataType(text);
    } else if (field == kDataValue) {
        entry.SetDataValue(KVLib::HexToBytes(text));
    }
}

void EEPROMDocument::AddField(int32_t i, int32_t address, int32_t length, const QString& comments,
                              const ByteArray& data, const QString& dataType) {
    CheckIndex(i, EntryCount() + 1);
    // The counter is not lowered on removal, so an entry added later gets a new object name
    // instead of reusing one.
    ++nameCounter_;
    auto entry = std::make_shared<EEPROMEntry>(QStringLiteral("EEPROMEntryID%1").arg(nameCounter_));
    // The entry borrows this pointer; RemoveField sets it back to null.
    entry->SetMessenger(&messenger_);
    entry->Initialize(address, length, comments, data, dataType);
    entries_.insert(static_cast<size_t>(i - 1), entry);
    // Shown at once, placed properly when the list is next arranged.
    displayOrder_.push_back(entry);
    Arrange();
    // Outside a freeze Arrange has already emitted Arranged, so listeners find the new entry at
    // its final display place.
    emit EntryAdded(i, entry.get());
}

void EEPROMDocument::RemoveField(int32_t i) {
    CheckIndex(i, EntryCount());
    // This copy keeps the entry alive after the erase, for the search in displayOrder_ below.
    std::shared_ptr<EEPROMEntry> entry = entries_.at(static_cast<size_t>(i - 1));
    // Cut off before the signal, while the entry still has its number i.
    entry->SetMessenger(nullptr);
    emit EntryRemoving(i, entry.get());
    entries_.erase(static_cast<size_t>(i - 1));
    if (frozen_) {
        // The order is made anew when the history unfreezes; searching it
        // here would make undoing a long document's records quadratic.
        displayOrder_.clear();
    } else {
        // Outside a freeze displayOrder_ holds each listed entry, so the search finds it and erase
        // gets a valid iterator.
        displayOrder_.erase(std::find(displayOrder_.begin(), displayOrder_.end(), entry));
    }
    Arrange();
}

void EEPROMDocument::Arrange() {
    if (frozen_) {
        arrangePending_ = true;
        return;
    }
    UpdateAddressConflicts();
}

void EEPROMDocument::UpdateAddressConflicts() {
    // Cleared before any signal below, so a listener that asks ArrangePending already gets false.
    arrangePending_ = false;
    const std::vector<std::shared_ptr<EEPROMEntry>> entries = entries_.ToVector();
    std::vector<EEPROMFieldMap::Field> fields;
    fields.reserve(entries.size());
    for (const auto& entry : entries)
        fields.push_back({entry->Address(), entry->Length()});
    displayOrder_.clear();
    // Positions index the snapshot above. Addresses 4, 0, 4 give the order 1, 2, 0: the lowest
    // address first, then the later of the two equal ones.
    for (int32_t position : EEPROMFieldMap::DisplayOrder(fields))
        displayOrder_.push_back(entries[position]);
    const std::vector<bool> marks = EEPROMFieldMap::Overlapping(fields);
    // The marks are in list order, not display order, so they pair with entries and not with
    // displayOrder_.
    for (size_t k = 0; k < entries.size(); ++k)
        entries[k]->SetAddressConflicts(marks[k]);
    emit Arranged();
}

// Gaps are not looked for: fields at 0 and 10, each of length 2, give 12. The clamped values keep
// a sum within 131070, so it cannot overflow.
int32_t EEPROMDocument::NextFreeAddress() const {
    int32_t next = 0;
    for (const auto& entry : entries_.ToVector())
        next = std::max(next, entry->Address() + entry->Length());
    return next;
}

// Goes through a record instead of calling AddField, so that the addition can be undone. The empty
// data type becomes the default notation when the entry is set up.
void EEPROMDocument::NewVariable() {
    auto change = std::make_shared<CorEEPROMUndoableListChange>();
    change->Initialize(*this, true, EntryCount() + 1, NextFreeAddress(), 1, QString(), ByteArray(),
                       QString());
    history_->Record(change);
}

// Walks a flat copy of the list, since the tree finds entries by position and has no way from an
// entry to its position. The time grows with the list.
int32_t EEPROMDocument::IndexOf(const QObject* entry) const {
    const std::vector<std::shared_ptr<EEPROMEntry>> entries = entries_.ToVector();
    for (size_t k = 0; k < entries.size(); ++k) {
        if (entries[k].get() == entry)
            return static_cast<int32_t>(k) + 1;
    }
    return 0;
}

void EEPROMDocument::MyMessenger_MessageReceived(const QString& message, QObject* sender,
                                                 const QVariant& value) {
    // Looked up for each message, because insertions and removals shift the numbers.
    const int32_t i = IndexOf(sender);
    KVDebug::Assert(i != 0);
    auto recordText = [&](const QString& field, const QString& text) {
        auto change = std::make_shared<CorEEPROMUndoableTextChange>();
        change->Initialize(*this, i, field, text);
        history_->Record(change);
    };
    if (message == QLatin1String("AddressChanged")) {
        recordText(kAddress, QString::number(value.toInt()));
    } else if (message == QLatin1String("LengthChanged")) {
        recordText(kLength, QString::number(value.toInt()));
    } else if (message == QLatin1String("CommentsChanged")) {
        recordText(kComments, value.toString());
    } else if (message == QLatin1String("DataTypeChanged")) {
        recordText(kDataType, value.toString());
    } else if (message == QLatin1String("DataValueChanged")) {
        // The record carries text, so the bytes travel as hex and SetData turns them back.
        recordText(kDataValue, KVLib::BytesToHex(value.value<ByteArray>()));
    } else if (message == QLatin1String("Removing")) {
        const EEPROMEntry& entry = Entry(i);
        // The values are copied into the record before it runs, since they are what AddField needs
        // to build the entry again.
        auto change = std::make_shared<CorEEPROMUndoableListChange>();
        change->Initialize(*this, false, i, entry.Address(), entry.Length(), entry.Comments(),
                           entry.DataValue(), entry.DataType());
        history_->Record(change);
    }
}

} // namespace app
